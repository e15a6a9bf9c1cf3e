// SPDX-License-Identifier: MIT
// This process's resident memory as the kernel reports it, and the bound the random runs hold the
// program's to.
#pragma once

#include <malloc.h>

#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

// A figure of this process's status in KiB, such as "VmRSS:" or "VmHWM:"; -1 where there is none.
inline long long StatusKiB(const char* Field) {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind(Field, 0) == 0) return std::atoll(Line.c_str() + std::strlen(Field) + 1);
  return -1;
}

// Resident memory at the end of each run, with the form still holding its image and undo entries,
// after the allocator hands free pages back, so the figure is what the program keeps. By design
// the program holds one image (1920 x 1080 x 4 bytes, 7.9 MiB) in tiles, and one undo level: an
// undo and a redo entry, each at most one more image of tiles the bitmap no longer shares. The
// warm-up's highest sample holds the image and the fixed costs; past it, resident memory may grow
// by the undo level's two images and a fixed allowance for the allocator and Qt's caches, no more.
// BRISVANE_MEMORY_ALLOWANCE_MIB widens the allowance where something else shares the process's
// figure: under qemu-user, the emulator's cache of translated code.
struct TMemoryBound {
  static constexpr long long ImageKiB = 1920LL * 1080 * 4 / 1024;
  const long long AllowanceKiB = AllowanceMiB() * 1024;
  const long long GrowthKiB = 2 * ImageKiB + AllowanceKiB;

  static long long AllowanceMiB() {
    bool Ok = false;
    const long long MiB = qEnvironmentVariable("BRISVANE_MEMORY_ALLOWANCE_MIB").toLongLong(&Ok);
    return Ok && MiB >= 0 ? MiB : 8;
  }

  long long WarmUpActions = 0;
  std::uint64_t Seed = 0;
  long long BaselineKiB = 0;
  long long HighestKiB = 0;
  std::string Failure;

  // Returns false once the bound is broken.
  bool Sample(long long Actions) {
    malloc_trim(0);
    const long long Now = StatusKiB("VmRSS:");
    HighestKiB = std::max(HighestKiB, Now);
    if (Actions <= WarmUpActions) {
      BaselineKiB = std::max(BaselineKiB, Now);
      return true;
    }
    if (Now <= BaselineKiB + GrowthKiB || !Failure.empty()) return Failure.empty();
    std::ostringstream Out;
    Out << "resident memory " << Now / 1024 << " MiB after " << Actions << " actions, past the bound of "
        << (BaselineKiB + GrowthKiB) / 1024 << " MiB (" << BaselineKiB / 1024 << " MiB after the warm-up of "
        << WarmUpActions << " actions, + 2 images of " << ImageKiB / 1024 << " MiB for the undo level, + "
        << AllowanceKiB / 1024 << " MiB); repeat with RC_PARAMS=\"seed=" << Seed << "\"";
    Failure = Out.str();
    return false;
  }
};
