// SPDX-License-Identifier: MIT
#include "imageview/kernels.h"

#include <cstdio>
#include <cstdlib>

// The copies of the loops, one a target, each in its target's namespace.
namespace Baseline {
extern const TIEPixelLoops PixelLoops;
}
#if defined(__x86_64__)
namespace X86_64_V3 {
extern const TIEPixelLoops PixelLoops;
}
#endif

namespace {

struct TTables {
  TIEKernels Baseline{{::Baseline::PixelLoops}, "baseline"};
#if defined(__x86_64__)
  TIEKernels V3{{X86_64_V3::PixelLoops}, "x86-64-v3"};
#endif
  std::vector<const TIEKernels*> Available{&Baseline};

  TTables() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("x86-64-v3")) Available.push_back(&V3);
#endif
  }
};

const TTables& Tables() {
  static const TTables Once;
  return Once;
}

}  // namespace

const std::vector<const TIEKernels*>& KernelTables() { return Tables().Available; }

const TIEKernels& ChooseKernels(const char* Asked, std::string& Complaint) {
  const TIEKernels& Fastest = *KernelTables().back();
  if (!Asked || !*Asked) return Fastest;
  for (const TIEKernels* K : KernelTables())
    if (std::string_view(Asked) == K->Name) return *K;
  Complaint = std::string("brisvane: BRISVANE_KERNELS=") + Asked + " is not a build this processor runs; using " +
              Fastest.Name;
  return Fastest;
}

const TIEKernels& Kernels() {
  // For pinning a fault to the faster build, and for running here what other processors run.
  static const TIEKernels& Chosen = []() -> const TIEKernels& {
    std::string Complaint;
    const TIEKernels& K = ChooseKernels(std::getenv("BRISVANE_KERNELS"), Complaint);
    if (!Complaint.empty()) std::fprintf(stderr, "%s\n", Complaint.c_str());
    return K;
  }();
  return Chosen;
}
