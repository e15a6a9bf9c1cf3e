# SPDX-License-Identifier: MIT
# arm64: make cross-arm64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(BRISVANE_TRIPLET aarch64-linux-gnu)
set(BRISVANE_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
