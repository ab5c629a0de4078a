# cmake --install: the two programs, their manuals and the examples;
# cpack -G DEB: the same as a Debian package.
include(GNUInstallDirs)

install(TARGETS vorthanex flaglist RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The sample board, its two-node form (a configuration and a DOOR.SYS per
# node), the door on a port of its own (systemd units, an inetd line) and
# Synchronet's installer file.
install(FILES examples/door.cfg examples/view.lst examples/heading.txt examples/node1.cfg examples/node2.cfg
              examples/inetd.conf examples/install-xtrn.ini
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(DIRECTORY examples/lists examples/node1 examples/node2 examples/systemd
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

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

# cmake --build BUILD --target uninstall: every file these rules install
# under the configured prefix is removed (tools/uninstall, which also takes
# another prefix).
add_custom_target(uninstall COMMAND ${CMAKE_SOURCE_DIR}/tools/uninstall ${CMAKE_BINARY_DIR} ${CMAKE_INSTALL_PREFIX}
                  USES_TERMINAL VERBATIM)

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

# Who answers for a package built here: the .deb's Maintainer field and the
# changelog's signature. The default is a placeholder in the .invalid domain,
# which no mail reaches; whoever hands the package on sets their own.
set(DOOR_PACKAGE_MAINTAINER "vorthanex local build <nobody@vorthanex.invalid>"
    CACHE STRING "Maintainer of the Debian package: Name <address>")

# The copyright and a changelog in Debian's format for a native package
# (gzipped), beside the sample board.
set(door_changelog ${CMAKE_BINARY_DIR}/debian/changelog)
configure_file(cmake/debian/changelog.in ${door_changelog} @ONLY)
execute_process(COMMAND ${GZIP_PROGRAM} -9nc ${door_changelog} OUTPUT_FILE ${door_changelog}.gz
                COMMAND_ERROR_IS_FATAL ANY)
install(FILES cmake/debian/copyright ${door_changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME vorthanex)
set(CPACK_PACKAGE_CONTACT "${DOOR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file-request door for Linux bulletin-board systems")
# Lines of the extended description, each under 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "A bulletin-board door that a BBS starts for one caller. Callers browse the"
       "file listings of other, out-of-town boards and flag the files they would"
       "like the sysop to fetch; every flag is appended to a request log."
       "flaglist, the sysop's tool, shows or prints the log, archives it and starts"
       "it afresh."
       "The door reads the drop files of the common BBS families and DOOR32.SYS,"
       "talks to the caller on a serial device, socket, pty or standard I/O (with"
       "telnet and UTF-8 layers), and mirrors the session on the sysop's console.")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
include(cmake/deb-architecture.cmake)
door_deb_architecture(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Run-time dependencies come from the binaries (dpkg-shlibdeps, in dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DOOR_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/deb-strip-notes.cmake)
include(CPack)
