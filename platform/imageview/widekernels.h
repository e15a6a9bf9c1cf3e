// SPDX-License-Identifier: MIT
// The faster kernel tables, for kernels.cpp to choose from.
#pragma once

#include "imageview/kernels.h"

bool HasAvx2();
bool HasAvx512();
// Copies of the table below with what each speeds up put in.
TIEKernels Avx2Kernels(const TIEKernels& Plain);
TIEKernels Avx512Kernels(const TIEKernels& Avx2);
