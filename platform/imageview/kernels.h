// SPDX-License-Identifier: MIT
// The view's inner loops in one table, chosen once at start-up: the same source built for the
// architecture's baseline and, on x86-64, for x86-64-v3 (pixelloops.h).
#pragma once

#include <string>
#include <vector>

#include "imageview/pixelloops.h"

struct TIEKernels : TIEPixelLoops {
  // What BRISVANE_KERNELS calls it.
  const char* Name;
};

// The tables this processor can run, the baseline first and the fastest last.
const std::vector<const TIEKernels*>& KernelTables();
// The table a value of BRISVANE_KERNELS asks for: none or an empty one, the fastest; "baseline",
// or another table's name, that table. A name that is unknown or beyond the processor gets the
// fastest, and Complaint the line that says so.
const TIEKernels& ChooseKernels(const char* Asked, std::string& Complaint);
// The table the view runs, chosen from BRISVANE_KERNELS once; a complaint goes to standard error.
const TIEKernels& Kernels();
