# GoogleTest for the tests. A native build uses the installed package; a
# cross build (mingw-w64) compiles Debian's googletest sources
# (/usr/src/googletest, package "googletest") with the cross compiler,
# since no prebuilt library exists for the target.
set(LABELIST_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")

if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  return()
endif()

if(TARGET GTest::gtest)
  return()
endif()
if(NOT EXISTS ${LABELIST_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "Cross build: GoogleTest sources not found in ${LABELIST_GTEST_SOURCE}"
                      " (apt-get install googletest, or set LABELIST_GTEST_SOURCE)")
endif()

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
# GoogleTest's own code is not held to this project's warning flags.
get_directory_property(LABELIST_DIR_OPTIONS COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(${LABELIST_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${LABELIST_DIR_OPTIONS}")

add_library(GTest::gtest ALIAS gtest)
add_library(GTest::gtest_main ALIAS gtest_main)
