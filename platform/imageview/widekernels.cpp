// SPDX-License-Identifier: MIT
// The faster tables' kernels: widekernels.inc compiled for AVX2, and once more for AVX-512, of
// which only what it speeds up goes into its table. Each kept kernel won at least a tenth on the
// benchmark row that uses it (BENCHMARKS.md); the pairs, singles and picks row loops did not, and
// run the plain way. Everything this file includes is included
// before the processor's features are set, so no inline function of theirs is compiled for them.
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

#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,lzcnt,popcnt,avx512f,avx512vl,avx512bw")
#define BRISVANE_PERMUTE2 1
// Of this copy only the block kernel goes into a table: the rest are the AVX2 ones again.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
namespace {
namespace Avx512 {
#include "imageview/widekernels.inc"
}  // namespace Avx512
}  // namespace
#pragma GCC diagnostic pop
#undef BRISVANE_PERMUTE2
#pragma GCC pop_options

bool HasAvx2() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("lzcnt") && __builtin_cpu_supports("popcnt");
}

bool HasAvx512() {
  return HasAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512bw");
}

TIEKernels Avx2Kernels(const TIEKernels& Plain) {
  TIEKernels K = Plain;
  K.Name = "avx2";
  K.Fill = Avx2::Fill;
  K.MeanOfBlocks = Avx2::MeanOfBlocks;
  K.MeanOfLanes = Avx2::MeanOfLanes;
  K.DabRows = Avx2::DabRows;
  return K;
}

TIEKernels Avx512Kernels(const TIEKernels& Avx2) {
  TIEKernels K = Avx2;
  K.Name = "avx512";
  // One permute picks from two registers: a third of the instructions choosing texels.
  K.MeanOfBlocks = Avx512::MeanOfBlocks;
  return K;
}
#else
bool HasAvx2() { return false; }
bool HasAvx512() { return false; }
TIEKernels Avx2Kernels(const TIEKernels& Plain) { return Plain; }
TIEKernels Avx512Kernels(const TIEKernels& Avx2) { return Avx2; }
#endif
