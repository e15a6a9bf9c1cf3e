// SPDX-License-Identifier: MIT
// Peak resident size of this process (VmHWM), in bytes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {
inline std::size_t PeakResidentBytes() {
  std::FILE* Status = std::fopen("/proc/self/status", "r");
  if (!Status) return 0;
  char Line[256];
  std::size_t KiB = 0;
  while (std::fgets(Line, sizeof Line, Status))
    if (std::strncmp(Line, "VmHWM:", 6) == 0) KiB = std::strtoull(Line + 6, nullptr, 10);
  std::fclose(Status);
  return KiB * 1024;
}
}  // namespace bench
