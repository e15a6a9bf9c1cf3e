// SPDX-License-Identifier: MIT
// widekernels.inc compiled for AVX2. Everything this file includes is included before the
// processor's features are set, so no inline function of theirs is compiled for them.
#include "imageview/widekernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,lzcnt,popcnt")
namespace {
namespace Avx2 {
#include "imageview/widekernels.inc"
}  // namespace Avx2
}  // namespace
#pragma GCC pop_options

TIEKernels Avx2Kernels(const TIEKernels& Base) {
  TIEKernels K = Base;
  K.MeanOfBlocks = Avx2::MeanOfBlocks;
  K.MeanOfLanes = Avx2::MeanOfLanes;
  return K;
}

#else
TIEKernels Avx2Kernels(const TIEKernels& Base) { return Base; }
#endif
