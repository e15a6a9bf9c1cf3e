// SPDX-License-Identifier: MIT
// The view's pixel loops. pixelloops.cpp is compiled once for each processor target (see
// platform/CMakeLists.txt), each copy in a namespace of the target's name holding a PixelLoops
// of these; kernels.h picks one target's at start-up.
#pragma once

#include <cstdint>

#include "imageview/ietypes.h"

// Count screen pixels from Column on, each the mean of Step texels across (one or two), the
// first of them texel Texel, the next pixel's following the last one's; or, with Step 0, of the
// texels Picks[Texel + I] gives.
struct TIEBoxRun {
  int Column, Count, Step;
  std::uint32_t Texel;
};
// The two texels a pixel adds across, the same one twice where it covers one.
struct TIEPick {
  std::uint32_t A, B;
};
// The texel rows a row of screen pixels reads (the same row twice for pixels one texel high),
// and the texels of the pixels picked one by one.
struct TIEBoxRows {
  const TIEPixel* Upper;
  const TIEPixel* Lower;
  const TIEPick* Picks;
};

struct TIEPixelLoops {
  // Count pixels of one colour: the background, which fills most of a zoomed-out view.
  void (*Fill)(TIEPixel* Line, int Count, TIEPixel Pixel);
  // Each run's pixels into Out: the means, per channel and rounded half up, of their texels in
  // both rows.
  void (*MeanOfRuns)(const TIEBoxRows& Rows, const TIEBoxRun* Runs, int Count, TIEPixel* Out);
  // Out[I]: Row[Columns[I]], a row zoomed in.
  void (*Magnify)(const TIEPixel* Row, const int* Columns, int Count, TIEPixel* Out);
};
