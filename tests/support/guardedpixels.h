// SPDX-License-Identifier: MIT
// Pixels that end where the process may not read: a loop that reads one pixel past them crashes
// the test at once, in the Release build as under the sanitizers.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <new>

class TGuardedPixels {
 public:
  explicit TGuardedPixels(std::size_t Count) : FCount(Count) {
    const std::size_t Page = std::size_t(sysconf(_SC_PAGESIZE));
    FBytes = (Count * sizeof(std::uint32_t) + Page - 1) / Page * Page + Page;
    void* At = mmap(nullptr, FBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (At == MAP_FAILED) throw std::bad_alloc();
    FBase = static_cast<unsigned char*>(At);
    mprotect(FBase + FBytes - Page, Page, PROT_NONE);
    FData = reinterpret_cast<std::uint32_t*>(FBase + FBytes - Page) - Count;
  }
  TGuardedPixels(const TGuardedPixels&) = delete;
  TGuardedPixels& operator=(const TGuardedPixels&) = delete;
  ~TGuardedPixels() { munmap(FBase, FBytes); }

  std::uint32_t* data() { return FData; }
  const std::uint32_t* data() const { return FData; }
  std::size_t size() const { return FCount; }
  std::uint32_t& operator[](std::size_t I) { return FData[I]; }
  const std::uint32_t& operator[](std::size_t I) const { return FData[I]; }

 private:
  std::size_t FCount, FBytes = 0;
  unsigned char* FBase = nullptr;
  std::uint32_t* FData = nullptr;
};
