# What the toolchain files share: Debian's cross compiler for DOOR_TRIPLE,
# the target's libraries where multiarch puts them (/usr/lib/<triple>, from
# libncurses-dev:<arch>, libgtest-dev:<arch>; DOOR_MULTIARCH where the
# folder's name is not the compiler's triple), or under DOOR_TARGET_ROOT when
# they come as a folder of unpacked packages, and qemu-user to run the tests
# when the host cannot run the target's programs itself.
#   cmake -S . -B build-arm64 --toolchain cmake/toolchain-arm64.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${DOOR_PROCESSOR})
set(CMAKE_C_COMPILER ${DOOR_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${DOOR_TRIPLE}-g++)
if(NOT DOOR_MULTIARCH)
  set(DOOR_MULTIARCH ${DOOR_TRIPLE})
endif()
set(CMAKE_LIBRARY_ARCHITECTURE ${DOOR_MULTIARCH})

# Programs (python3, gzip, groff) are the build host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# The target's root as a folder (s390x: no multiarch co-install): its
# libraries and headers are searched first, and qemu takes it as the root
# the programs' absolute paths (the loader, /lib/...) are looked up in.
set(DOOR_TARGET_ROOT "$ENV{DOOR_TARGET_ROOT}" CACHE PATH "Root of the target's unpacked libraries, if not multiarch")
if(DOOR_TARGET_ROOT)
  list(APPEND CMAKE_FIND_ROOT_PATH ${DOOR_TARGET_ROOT})
  list(APPEND CMAKE_PREFIX_PATH ${DOOR_TARGET_ROOT}/usr)
  include_directories(SYSTEM ${DOOR_TARGET_ROOT}/usr/include/${DOOR_MULTIARCH} ${DOOR_TARGET_ROOT}/usr/include)
  link_directories(${DOOR_TARGET_ROOT}/usr/lib/${DOOR_MULTIARCH} ${DOOR_TARGET_ROOT}/lib/${DOOR_MULTIARCH})
endif()

if(DOOR_QEMU)
  find_program(DOOR_QEMU_PROGRAM ${DOOR_QEMU} REQUIRED)
  if(DOOR_TARGET_ROOT)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${DOOR_QEMU_PROGRAM} -L ${DOOR_TARGET_ROOT})
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${DOOR_QEMU_PROGRAM})
  endif()
endif()
