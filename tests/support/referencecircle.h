// SPDX-License-Identifier: MIT
// The dotted circle's stamps walked step by step, every step: what the program's walk, which
// skips what the view cannot show, must match.
#pragma once

#include <vector>

#include "vcl/types.h"

inline std::vector<TPoint> ReferenceStamps(int cx, int cy, int r, const TRect& Shown) {
  std::vector<TPoint> Out;
  int Counter = 0;
  auto Plot = [&](long long a, long long b) {
    if ((Counter = (Counter + 1) % 3) != 0) return;
    const long long Xs[] = {cx + a, cx - a, cx + a, cx - a, cx + b, cx - b, cx + b, cx - b};
    const long long Ys[] = {cy + b, cy + b, cy - b, cy - b, cy + a, cy + a, cy - a, cy - a};
    for (int I = 0; I < 8; ++I)
      if (Xs[I] >= Shown.Left && Xs[I] < Shown.Right && Ys[I] >= Shown.Top && Ys[I] < Shown.Bottom)
        Out.push_back({int(Xs[I]), int(Ys[I])});
  };
  long long x = 0, y = r, d = 3 - 2LL * r;
  while (y > x) {
    Plot(x, y);
    if (d < 0) {
      d += 4 * x + 6;
    } else {
      d += 4 * (x - y) + 10;
      --y;
    }
    ++x;
  }
  if (y == x) Plot(x, y);
  return Out;
}
