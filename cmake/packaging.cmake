# What `cmake --install` puts where, and the packages CPack makes of it:
#   cpack -G DEB   (Linux build)   labelist_VERSION_ARCH.deb
#   cpack -G ZIP   (mingw build)   labelist-VERSION-win64.zip
#
# On Linux the usual Unix tree below the prefix: the program in bin, the
# manual page, the README with the Markdown files of doc/ in doc/ beside
# it, copyright and changelog, and the stand-in archivers in a folder of
# their own (they are put first on PATH, so they must not stand beside
# other programs). On Windows one folder: labelist.exe, README.txt and
# doc\*.txt with DOS line ends, and the stand-ins in archivers\.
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

# The topics too long for the README and the manual page.
file(GLOB LABELIST_DOC_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/*.md)

if(WIN32)
  set(LABELIST_README_TXT ${CMAKE_BINARY_DIR}/README.txt)
  add_custom_command(
    OUTPUT ${LABELIST_README_TXT}
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/README.md -DOUT=${LABELIST_README_TXT}
            -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
    COMMENT "Writing README.txt with CR LF line ends")
  set(LABELIST_DOC_TXTS)
  foreach(page ${LABELIST_DOC_PAGES})
    get_filename_component(name ${page} NAME_WE)
    set(txt ${CMAKE_BINARY_DIR}/doc/${name}.txt)
    add_custom_command(
      OUTPUT ${txt}
      COMMAND ${CMAKE_COMMAND} -DIN=${page} -DOUT=${txt} -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
      DEPENDS ${page} ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
      COMMENT "Writing doc/${name}.txt with CR LF line ends")
    list(APPEND LABELIST_DOC_TXTS ${txt})
  endforeach()
  add_custom_target(readme_txt ALL DEPENDS ${LABELIST_README_TXT} ${LABELIST_DOC_TXTS})
  install(FILES ${LABELIST_README_TXT} DESTINATION ${LABELIST_INSTALL_DOCDIR})
  install(FILES ${LABELIST_DOC_TXTS} DESTINATION ${LABELIST_INSTALL_DOCDIR}/doc)
else()
  # The manual page and the changelog are installed compressed, as Debian
  # keeps them (man and zless read them so); the copyright file and the
  # README as they are.
  find_program(LABELIST_GZIP gzip)
  if(NOT LABELIST_GZIP)
    message(FATAL_ERROR "gzip is needed to install the manual page")
  endif()
  # gzip_doc(SOURCE NAME): NAME in the build folder is SOURCE compressed.
  macro(gzip_doc source name)
    add_custom_command(
      OUTPUT ${CMAKE_BINARY_DIR}/${name}
      COMMAND ${CMAKE_COMMAND} -DGZIP=${LABELIST_GZIP} -DIN=${CMAKE_SOURCE_DIR}/${source}
              -DOUT=${CMAKE_BINARY_DIR}/${name} -P ${CMAKE_SOURCE_DIR}/cmake/gzip.cmake
      DEPENDS ${CMAKE_SOURCE_DIR}/${source} ${CMAKE_SOURCE_DIR}/cmake/gzip.cmake
      COMMENT "Compressing ${source}")
  endmacro()
  gzip_doc(doc/labelist.1 labelist.1.gz)
  gzip_doc(doc/changelog changelog.gz)
  add_custom_target(gzipped_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/labelist.1.gz
                                           ${CMAKE_BINARY_DIR}/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/labelist.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md doc/copyright ${CMAKE_BINARY_DIR}/changelog.gz
          DESTINATION ${LABELIST_INSTALL_DOCDIR})
  install(FILES ${LABELIST_DOC_PAGES} DESTINATION ${LABELIST_INSTALL_DOCDIR}/doc)
endif()

set(LABELIST_CONTACT "LABELIST developers <labelist@example.org>")
set(CPACK_PACKAGE_NAME labelist)
set(CPACK_PACKAGE_VENDOR "the LABELIST developers")
set(CPACK_PACKAGE_CONTACT "${LABELIST_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "installs file descriptions as archive comments and descript.ion entries")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME labelist-${PROJECT_VERSION}-win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LABELIST_CONTACT}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The program starts arj for ARJ archives; -d reads ARC and PAK archives
  # with nomarch (or arc) and the other kinds but ZIP with lsar and unar.
  # zlib, which it links, comes in through dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "arj, unar, nomarch | arc")
  # Lines that begin with a blank are shown as they are, so the list of
  # the three places keeps its shape.
  set(CPACK_PACKAGE_DESCRIPTION
      "LABELIST takes the descriptions of a bulletin-board file area from the
sysop's description list and installs them where callers and file managers
see them:
 -c  as the archive comment of ZIP, ARJ, PAK and ZOO archives;
 -4  as the file's line in the directory's descript.ion;
 -t  appended to a text file.
Option -g goes the other way and reads the comments back out of the
archives into the list. Option -d gives new uploads that the list holds no
record for a record made of the FILE_ID.DIZ (else DESC.SDI) packed into
them, and has -c, -4 and -t install it in the same run. Option -m marks
every processed file by setting the time of day of its time stamp, and
skips files that bear the mark already. Otherwise every file keeps its date
and time, and -n shows what a run would do without doing it.

ZIP, PAK and ZOO comments are written by the program itself, ARJ comments
by arj, which it starts directly; nothing needs setting up. Stand-ins for
the DOS archivers pkzip, pak and zoo are installed in
/usr/libexec/labelist/archivers for those who set LABELIST_ARCHIVERS=path to
have the archivers on PATH run through the command processor. ARJ archives
need arj, and -d needs unar.")
endif()

include(CPack)
