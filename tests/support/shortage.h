// SPDX-License-Identifier: MIT
// Memory shortages made on purpose: while a TShortage lives, the allocations that the pixel
// core's own code asks for are counted, and the chosen ones fail as a real shortage fails them
// (std::bad_alloc, or a null pointer from the nothrow forms). Qt's allocations, the widget's and
// the test's own never fail, so the toolkit goes on working around a core that runs short.
//
// The test binary replaces the global operator new and delete and links the pixel core as a shared
// object of its own: an allocation is the core's when the call to operator new comes from that
// object's code. No allocator is passed through the core and the product has no hook; whatever
// the core allocates, now or in code added later, is covered. Works under the sanitizers too: no
// allocation is ever really refused, so their allocator never runs dry.
#pragma once

class TShortage {
 public:
  enum TMode {
    Only,    // the Nth allocation fails, the others go through
    FromOn,  // the Nth and every one after it fail
  };
  // Nth counts from 1; 0 fails none and only counts. One shortage at a time.
  explicit TShortage(long long Nth = 0, TMode Mode = Only);
  ~TShortage();
  TShortage(const TShortage&) = delete;
  TShortage& operator=(const TShortage&) = delete;

  // The core's allocations asked for so far, and how many of them failed.
  long long Count() const { return FCount; }
  long long Failed() const { return FFailed; }

  // Whether this allocation, from code at Caller, fails; called by operator new.
  static bool Refuses(const void* Caller);

 private:
  long long FNth;
  TMode FMode;
  long long FCount = 0;
  long long FFailed = 0;
};
