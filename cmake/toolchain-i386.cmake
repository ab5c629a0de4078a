# i386: 32-bit PCs; runs on an x86-64 host's kernel, no emulator.
set(DOOR_PROCESSOR i686)
set(DOOR_TRIPLE i686-linux-gnu)
set(DOOR_MULTIARCH i386-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
