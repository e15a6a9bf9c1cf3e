// SPDX-License-Identifier: MIT
#include "imageview/kernels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "imageview/widekernels.h"

namespace {

void FillPlain(TIEPixel* Line, int Count, TIEPixel Pixel) {
  if (Count > 0) std::fill_n(Line, Count, Pixel);
}

const TIEKernels Plain{"plain",           FillPlain,         MeanOfPairsPlain,  MeanOfSinglesPlain,
                       MeanOfPicksPlain, MeanOfBlocksPlain, MeanOfLanesPlain,  PlainDabRows};

struct TTables {
  TIEKernels Avx2, Avx512;
  std::vector<const TIEKernels*> Available;
  const TIEKernels* Chosen;

  TTables() : Avx2(Avx2Kernels(Plain)), Avx512(Avx512Kernels(Avx2)), Available{&Plain} {
    if (HasAvx2()) Available.push_back(&Avx2);
    if (HasAvx512()) Available.push_back(&Avx512);
    Chosen = Available.back();
    // For finding out whether a fault lies in a faster table, and for testing the plain one
    // where the processor would choose another.
    const char* Asked = std::getenv("BRISVANE_KERNELS");
    if (!Asked || !*Asked) return;
    const auto Named = std::find_if(Available.begin(), Available.end(),
                                    [&](const TIEKernels* K) { return std::string(K->Name) == Asked; });
    if (Named != Available.end())
      Chosen = *Named;
    else
      std::fprintf(stderr, "brisvane: BRISVANE_KERNELS=%s is not a kernel table this processor runs; using %s\n",
                   Asked, Chosen->Name);
  }
};

const TTables& Tables() {
  static const TTables Once;
  return Once;
}

}  // namespace

const TIEKernels& PlainKernels() { return Plain; }

const std::vector<const TIEKernels*>& KernelTables() { return Tables().Available; }

const TIEKernels& Kernels() { return *Tables().Chosen; }

const TIEKernels* KernelsNamed(std::string_view Name) {
  for (const TIEKernels* K : KernelTables())
    if (Name == K->Name) return K;
  return nullptr;
}
