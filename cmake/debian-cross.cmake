# SPDX-License-Identifier: MIT
# Cross-building with Debian's cross toolchain for BRISVANE_TRIPLET (set by the toolchain file that
# includes this one): the compilers are <triplet>-gcc and -g++, the target's libraries are Debian's
# multiarch packages under /usr/lib/<triplet> or, with BRISVANE_SYSROOT, the same packages unpacked
# into a root of their own, and the programs run at build time (rsvg-convert, Qt's moc, uic and
# rcc) are the build machine's own. Tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${BRISVANE_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${BRISVANE_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${BRISVANE_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(BRISVANE_SYSROOT "" CACHE PATH "The target's libraries unpacked into a root of their own, if not multiarch")
if(BRISVANE_SYSROOT)
  # Everything of the target's from that root, and the programs it runs too.
  set(CMAKE_SYSROOT ${BRISVANE_SYSROOT})
  set(CMAKE_FIND_ROOT_PATH ${BRISVANE_SYSROOT})
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${BRISVANE_SYSROOT})
  set(ENV{PKG_CONFIG_LIBDIR} ${BRISVANE_SYSROOT}/usr/lib/${BRISVANE_TRIPLET}/pkgconfig:${BRISVANE_SYSROOT}/usr/share/pkgconfig)
  execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
    OUTPUT_VARIABLE build_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${build_multiarch}/cmake)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BRISVANE_QEMU} -L ${BRISVANE_SYSROOT})
else()
  # The target's programs run with the loader of its multiarch C library, the one they load: the
  # cross toolchain's copy under /usr/<triplet> lags behind its security updates, and its loader
  # with the updated libc.so.6 disagree on their private shared data (threads then never start).
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BRISVANE_QEMU} -L /)
  # pkg-config is the build machine's: only the target's .pc files, or it answers for its own.
  set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${BRISVANE_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
endif()
# Qt's tools are the build machine's, from its own Qt.
set(QT_HOST_PATH /usr)
