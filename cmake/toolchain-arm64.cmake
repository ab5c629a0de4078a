# arm64: 64-bit Raspberry Pi OS and Debian arm64 (Pi 3 and later).
set(DOOR_PROCESSOR aarch64)
set(DOOR_TRIPLE aarch64-linux-gnu)
set(DOOR_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
