# SPDX-License-Identifier: MIT
# Cross-building with Debian's cross toolchain for BRISVANE_TRIPLET (set by the toolchain file that
# includes this one): the compilers are <triplet>-gcc and -g++, the target's libraries are Debian's
# multiarch packages under /usr/lib/<triplet>, and the programs run at build time (rsvg-convert,
# Qt's moc, uic and rcc) are the build machine's own. Tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${BRISVANE_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${BRISVANE_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${BRISVANE_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# Debian's cross C library lives under /usr/<triplet>; the loader finds the multiarch ones itself.
set(CMAKE_CROSSCOMPILING_EMULATOR ${BRISVANE_QEMU} -L /usr/${BRISVANE_TRIPLET})
# Qt's tools are the build machine's, from its own Qt.
set(QT_HOST_PATH /usr)
