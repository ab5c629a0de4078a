# armhf: 32-bit Raspberry Pi OS and Debian armhf, ARMv7 on (Pi 2 and later;
# Debian's armhf compiler does not build for the ARMv6 Pi 1 and Zero).
set(DOOR_PROCESSOR arm)
set(DOOR_TRIPLE arm-linux-gnueabihf)
set(DOOR_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
