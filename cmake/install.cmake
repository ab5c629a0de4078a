# cmake --install: the two programs, their manuals and the sample board;
# cpack -G DEB: the same as a Debian package.
include(GNUInstallDirs)

install(TARGETS vorthanex flaglist RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES examples/door.cfg examples/view.lst examples/heading.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(DIRECTORY examples/lists DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The manuals name the sample board's directory, so they are written out with
# the prefix of each install (cmake --install --prefix, cpack) and installed
# gzipped; this build tree gets a copy for its own prefix (man -l build/man/...).
include(cmake/man-pages.cmake)
set(DOOR_MAN_SOURCES ${CMAKE_SOURCE_DIR}/man/vorthanex.1.in ${CMAKE_SOURCE_DIR}/man/flaglist.1)
door_write_man_pages(${CMAKE_BINARY_DIR}/man "${CMAKE_INSTALL_FULL_DOCDIR}/examples" "" ${DOOR_MAN_SOURCES})
find_program(GZIP_PROGRAM gzip REQUIRED)
install(CODE "
  include(\"${CMAKE_SOURCE_DIR}/cmake/man-pages.cmake\")
  set(docdir \"${CMAKE_INSTALL_DOCDIR}\")
  if(NOT IS_ABSOLUTE \"\${docdir}\")
    set(docdir \"\${CMAKE_INSTALL_PREFIX}/\${docdir}\")
  endif()
  set(pages \"${CMAKE_BINARY_DIR}/man-install\")
  door_write_man_pages(\"\${pages}\" \"\${docdir}/examples\" \"${GZIP_PROGRAM}\" ${DOOR_MAN_SOURCES})
  file(INSTALL \"\${pages}/vorthanex.1.gz\" \"\${pages}/flaglist.1.gz\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\")
")

# The manuals must render without a warning from groff (when it is there).
if(BUILD_TESTING)
  find_program(GROFF_PROGRAM groff)
  if(GROFF_PROGRAM)
    add_test(NAME man_pages_render_cleanly
             COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF_PROGRAM}
                     -DPAGES=${CMAKE_BINARY_DIR}/man/vorthanex.1;${CMAKE_BINARY_DIR}/man/flaglist.1
                     -P ${CMAKE_SOURCE_DIR}/cmake/check-man.cmake)
  endif()
endif()

set(CPACK_PACKAGE_NAME vorthanex)
set(CPACK_PACKAGE_CONTACT "vorthanex maintainers <sysop@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file-request door for Linux bulletin-board systems")
set(CPACK_PACKAGE_DESCRIPTION "A BBS door: callers browse the file listings of other boards and flag files \
for the sysop to fetch; flaglist shows, prints and archives the request log.")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Run-time dependencies come from the binaries (dpkg-shlibdeps, in dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
