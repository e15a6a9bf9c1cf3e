# SPDX-License-Identifier: MIT
# s390x, big-endian: make cross-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(BRISVANE_TRIPLET s390x-linux-gnu)
set(BRISVANE_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
