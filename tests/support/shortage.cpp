// SPDX-License-Identifier: MIT
#include "support/shortage.h"

#include <link.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The shortage of the thread that made it: the core runs on the GUI thread, and Qt's other
// threads must never see it.
thread_local TShortage* Active = nullptr;

// Absolute addresses in the running process; To is the first one past the segment.
struct TCode {
  std::uintptr_t From, To;
};

// The pixel core's code: the executable segments of its shared object, found once.
const std::vector<TCode>& CoreCode() {
  static const std::vector<TCode> Code = [] {
    std::vector<TCode> Found;
    // The callback matches the file name without its directory. It returns 0 to go on to the next
    // object and 1 to stop once the core's is found.
    dl_iterate_phdr(
        [](dl_phdr_info* Info, std::size_t, void* Out) {
          const char* Slash = std::strrchr(Info->dlpi_name, '/');
          if (std::strcmp(Slash ? Slash + 1 : Info->dlpi_name, BRISVANE_CORE_OBJECT) != 0) return 0;
          for (int I = 0; I < Info->dlpi_phnum; ++I) {
            const ElfW(Phdr)& Segment = Info->dlpi_phdr[I];
            if (Segment.p_type == PT_LOAD && (Segment.p_flags & PF_X))
              static_cast<std::vector<TCode>*>(Out)->push_back(
                  {Info->dlpi_addr + Segment.p_vaddr, Info->dlpi_addr + Segment.p_vaddr + Segment.p_memsz});
          }
          return 1;
        },
        &Found);
    // Without it every shortage would pass unnoticed: no test may go on believing in one.
    if (Found.empty()) std::abort();
    return Found;
  }();
  return Code;
}

// Caller is a return address, so it lies in the code that made the call, whichever object the
// memory is later used by.
bool InCore(const void* Caller) {
  const auto At = reinterpret_cast<std::uintptr_t>(Caller);
  for (const TCode& C : CoreCode())
    if (At >= C.From && At < C.To) return true;
  return false;
}

void* Allocate(std::size_t Bytes, const void* Caller, bool Throws) {
  // The refusal comes before any real request, so a refused call allocates nothing and does not
  // run the new handler.
  if (TShortage::Refuses(Caller)) {
    if (Throws) throw std::bad_alloc();
    return nullptr;
  }
  for (;;) {
    // malloc(0) may return null, which would look like a failure, so an empty request takes one
    // byte.
    if (void* P = std::malloc(Bytes ? Bytes : 1)) return P;
    std::new_handler Handler = std::get_new_handler();
    if (!Handler) {
      if (Throws) throw std::bad_alloc();
      return nullptr;
    }
    // The handler may free memory, install another handler or throw; if it returns, the request is
    // tried again.
    Handler();
  }
}

void* AllocateAligned(std::size_t Bytes, std::align_val_t Align, const void* Caller, bool Throws) {
  if (TShortage::Refuses(Caller)) {
    if (Throws) throw std::bad_alloc();
    return nullptr;
  }
  void* P = nullptr;
  // posix_memalign takes no alignment smaller than a pointer, so where pointers have 8 bytes a
  // request for 4 is raised to 8.
  if (posix_memalign(&P, std::max(std::size_t(Align), sizeof(void*)), Bytes ? Bytes : 1) != 0) {
    if (Throws) throw std::bad_alloc();
    return nullptr;
  }
  return P;
}

}  // namespace

TShortage::TShortage(long long Nth, TMode Mode) : FNth(Nth), FMode(Mode) {
  // This must run before Active is set. Building the list allocates through operator new; with
  // Active set, Refuses would call CoreCode again in the middle of its own initialisation.
  CoreCode();
  if (Active) std::abort();
  Active = this;
}

// Active belongs to the thread, so a shortage must be destroyed on the thread that made it.
TShortage::~TShortage() { Active = nullptr; }

bool TShortage::Refuses(const void* Caller) {
  TShortage* S = Active;
  // With no shortage active this returns before CoreCode is touched. Calls from outside the core
  // leave the count alone, so Nth numbers the core's allocations only.
  if (!S || !InCore(Caller)) return false;
  const long long N = ++S->FCount;
  // With FNth = 3, Only fails the third allocation, while FromOn fails the third, the fourth and
  // so on. With FNth = 0 the first test stops both.
  const bool Fails = S->FNth > 0 && (N == S->FNth || (S->FMode == FromOn && N > S->FNth));
  S->FFailed += Fails;
  return Fails;
}

// The replaceable forms, each telling who called it. Not inlined: the caller must be the code
// that asked for the memory.
#define CALLER __builtin_return_address(0)
// The return address is taken here and passed down. Read inside Allocate it could point into this
// operator instead of the code that asked.
[[gnu::noinline]] void* operator new(std::size_t Bytes) { return Allocate(Bytes, CALLER, true); }
[[gnu::noinline]] void* operator new[](std::size_t Bytes) { return Allocate(Bytes, CALLER, true); }
// Passing false makes a refusal come back as null; an exception leaving a noexcept function would
// end the program.
[[gnu::noinline]] void* operator new(std::size_t Bytes, const std::nothrow_t&) noexcept {
  return Allocate(Bytes, CALLER, false);
}
[[gnu::noinline]] void* operator new[](std::size_t Bytes, const std::nothrow_t&) noexcept {
  return Allocate(Bytes, CALLER, false);
}
[[gnu::noinline]] void* operator new(std::size_t Bytes, std::align_val_t Align) {
  return AllocateAligned(Bytes, Align, CALLER, true);
}
[[gnu::noinline]] void* operator new[](std::size_t Bytes, std::align_val_t Align) {
  return AllocateAligned(Bytes, Align, CALLER, true);
}
[[gnu::noinline]] void* operator new(std::size_t Bytes, std::align_val_t Align, const std::nothrow_t&) noexcept {
  return AllocateAligned(Bytes, Align, CALLER, false);
}
[[gnu::noinline]] void* operator new[](std::size_t Bytes, std::align_val_t Align, const std::nothrow_t&) noexcept {
  return AllocateAligned(Bytes, Align, CALLER, false);
}
#undef CALLER

// Memory from malloc and from posix_memalign is both released by free, so every form can do the
// same and ignore size and alignment. All forms are replaced together with operator new, so no
// block reaches a different allocator. A null pointer does nothing.
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }
void operator delete(void* P, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete(void* P, std::align_val_t) noexcept { std::free(P); }
void operator delete[](void* P, std::align_val_t) noexcept { std::free(P); }
void operator delete(void* P, std::size_t, std::align_val_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t, std::align_val_t) noexcept { std::free(P); }
void operator delete(void* P, std::align_val_t, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete[](void* P, std::align_val_t, const std::nothrow_t&) noexcept { std::free(P); }
