// Counts the bytes live on the heap through operator new, so a benchmark can tell what an
// operation leaves allocated. The usable size is counted on both sides, so the sum stays exact
// whichever delete form the caller uses.
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "rig.h"

namespace {
std::atomic<long long> GLive{0};

void* Allocate(std::size_t Size) {
  void* P = std::malloc(Size ? Size : 1);
  if (!P) throw std::bad_alloc();
  GLive.fetch_add((long long)malloc_usable_size(P), std::memory_order_relaxed);
  return P;
}

void Release(void* P) noexcept {
  if (!P) return;
  GLive.fetch_sub((long long)malloc_usable_size(P), std::memory_order_relaxed);
  std::free(P);
}
}  // namespace

long long bench::LiveHeapBytes() { return GLive.load(std::memory_order_relaxed); }

void* operator new(std::size_t Size) { return Allocate(Size); }
void* operator new[](std::size_t Size) { return Allocate(Size); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(Size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t Size, const std::nothrow_t& Tag) noexcept { return operator new(Size, Tag); }
void operator delete(void* P) noexcept { Release(P); }
void operator delete[](void* P) noexcept { Release(P); }
void operator delete(void* P, std::size_t) noexcept { Release(P); }
void operator delete[](void* P, std::size_t) noexcept { Release(P); }
void operator delete(void* P, const std::nothrow_t&) noexcept { Release(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { Release(P); }
