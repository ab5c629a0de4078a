# s390x: big-endian, to check the byte order; its libraries come as a folder
# of unpacked packages (DOOR_TARGET_ROOT, made by tests/run-ports).
set(DOOR_PROCESSOR s390x)
set(DOOR_TRIPLE s390x-linux-gnu)
set(DOOR_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
