// SPDX-License-Identifier: MIT
// The loops still written for AVX2 alone, put into a table (kernels.cpp) of a processor that has it.
#pragma once

#include "imageview/kernels.h"

TIEKernels Avx2Kernels(const TIEKernels& Base);
