// SPDX-License-Identifier: MIT
// The view's pixel loops. pixelloops.cpp is compiled once for each processor target (see
// platform/CMakeLists.txt), each copy in a namespace of the target's name holding a PixelLoops
// of these; kernels.h picks one target's at start-up. Means are per channel, rounded half up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imageview/ietypes.h"

// The two texels a screen pixel adds across, the same one twice where it covers one.
struct TIEPick {
  std::uint32_t A, B;
};

struct TIEPixelLoops {
  // Count pixels of one colour: the background, which fills most of a zoomed-out view.
  void (*Fill)(TIEPixel* Line, int Count, TIEPixel Pixel);
  // Out[I]: the mean of texels 2I and 2I + 1 of the upper row and, unless Lower is null, the lower.
  void (*MeanOfPairs)(const TIEPixel* Upper, const TIEPixel* Lower, std::size_t Count, TIEPixel* Out);
  // Out[I]: texel I, or with a lower row the mean of the two.
  void (*MeanOfSingles)(const TIEPixel* Upper, const TIEPixel* Lower, std::size_t Count, TIEPixel* Out);
  // Out[I]: the mean of texels Picks[I].A - Skip and Picks[I].B - Skip.
  void (*MeanOfPicks)(const TIEPixel* Upper, const TIEPixel* Lower, const TIEPick* Picks, std::uint32_t Skip,
                      std::size_t Count, TIEPixel* Out);
};
