# What `cmake --install` puts where, and the packages CPack makes of it:
#   cpack -G DEB   (Linux build)   labelist_VERSION_ARCH.deb
#   cpack -G ZIP   (mingw build)   labelist-VERSION-win64.zip
#
# On Linux the usual Unix tree below the prefix: the program in bin, the
# manual page, the README, and the stand-in archivers in a folder of their
# own (they are put first on PATH, so they must not stand beside other
# programs). On Windows one folder: labelist.exe, README.txt with DOS line
# ends, and the stand-ins in archivers\.
if(WIN32)
  set(LABELIST_INSTALL_BINDIR .)
  set(LABELIST_INSTALL_DOCDIR .)
  set(LABELIST_INSTALL_ARCHIVERSDIR archivers)
else()
  include(GNUInstallDirs)
  set(LABELIST_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(LABELIST_INSTALL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
  set(LABELIST_INSTALL_ARCHIVERSDIR ${CMAKE_INSTALL_LIBEXECDIR}/labelist/archivers)
endif()

install(TARGETS labelist RUNTIME DESTINATION ${LABELIST_INSTALL_BINDIR})

if(WIN32)
  set(LABELIST_README_TXT ${CMAKE_BINARY_DIR}/README.txt)
  add_custom_command(
    OUTPUT ${LABELIST_README_TXT}
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/README.md -DOUT=${LABELIST_README_TXT}
            -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
    COMMENT "Writing README.txt with CR LF line ends")
  add_custom_target(readme_txt ALL DEPENDS ${LABELIST_README_TXT})
  install(FILES ${LABELIST_README_TXT} DESTINATION ${LABELIST_INSTALL_DOCDIR})
else()
  install(FILES doc/labelist.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md DESTINATION ${LABELIST_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME labelist)
set(CPACK_PACKAGE_VENDOR "the LABELIST developers")
set(CPACK_PACKAGE_CONTACT "the LABELIST developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "installs file descriptions as archive comments and descript.ion entries")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME labelist-${PROJECT_VERSION}-win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the LABELIST developers")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # arj keeps its own comments; the stand-in wrapper hands every command to
  # it, so ARJ archives need it.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS arj)
  set(CPACK_PACKAGE_DESCRIPTION
      "LABELIST takes the descriptions of a bulletin-board file area from the
sysop's description list and installs them where callers and file managers
see them: as the archive comment of ZIP, ARJ, PAK and ZOO archives, as the
file's line in the directory's descript.ion, or appended to a text file.
Option -g reads the comments back out of the archives into a list. Every
file keeps its date and time.

Stand-ins for the DOS archivers pkzip, pak and zoo, and a wrapper that lets
Debian's arj find archives in any letter case, are installed in
/usr/libexec/labelist/archivers; put that folder first on PATH.")
endif()

include(CPack)
