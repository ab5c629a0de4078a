# The .deb's Architecture for each compiler target, in dpkg's name: through
# dpkg-architecture, and through the table used without dpkg-dev.
#   cmake -DSOURCE=<tree> -DWORK=<scratch dir> -P deb_architecture_test.cmake
include(${SOURCE}/cmake/deb-architecture.cmake)
file(MAKE_DIRECTORY ${WORK})
set(failures 0)
foreach(case aarch64-linux-gnu=arm64 arm-linux-gnueabihf=armhf arm-linux-gnueabi=armel i686-linux-gnu=i386
             x86_64-linux-gnu=amd64 x86_64-pc-linux-gnu=amd64 s390x-linux-gnu=s390x powerpc64le-linux-gnu=ppc64el)
  string(REPLACE "=" ";" pair ${case})
  list(GET pair 0 triple)
  list(GET pair 1 expected)
  # A compiler that builds for `triple`, as far as -dumpmachine tells.
  set(CMAKE_CXX_COMPILER ${WORK}/${triple}-g++)
  file(WRITE ${CMAKE_CXX_COMPILER} "#!/bin/sh\necho ${triple}\n")
  file(CHMOD ${CMAKE_CXX_COMPILER} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  foreach(way dpkg-architecture table)
    if(way STREQUAL table)
      set(DPKG_ARCHITECTURE_PROGRAM /bin/false)  # one that fails: the table answers
    else()
      unset(DPKG_ARCHITECTURE_PROGRAM)
      unset(DPKG_ARCHITECTURE_PROGRAM CACHE)
    endif()
    door_deb_architecture(arch)
    if(NOT arch STREQUAL expected)
      message(SEND_ERROR "${triple} through ${way}: ${arch}, not ${expected}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures} architectures wrong")
endif()
