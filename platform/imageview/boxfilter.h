// SPDX-License-Identifier: MIT
// Zoomed out, the view shows every screen pixel as the mean of the image pixels under it, so no
// mark drops out between sampled rows and columns. The means come from a pyramid of half-size
// levels of the image as the view shows it at 100 % (pyramid.h).
//
// The filter, exactly. At zoom z < 100 %:
//  - the level is the largest L in 0..MaxLevel with z * 2^L <= 100, so a screen pixel spans
//    1 to 2 texels of it along each axis. Level 0 is the image itself; a texel of level L is the
//    mean, per channel and rounded half up, of the (up to) 2 x 2 texels of level L - 1 it covers;
//    at an odd edge the missing ones do not count.
//  - screen column X shows the image where its nearest-neighbour column B(X) = XScr2Bmp(X) lies
//    in the bitmap, as at any zoom. It covers the level-L texel columns from B(X) >> L up to, not
//    including, B(X + 1) >> L, clipped to the level, and at least the first. Rows likewise.
//  - the screen pixel is the mean, per channel and rounded half up, of the texels it covers.
// Each texel belongs to exactly one screen pixel, so a mark always shows in one, and the mean of
// equal values is that value: a plain area keeps its exact colour at every zoom.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "imageview/kernels.h"
#include "imageview/pyramid.h"
#include "imageview/viewtransform.h"

// The texels [Begin, End) of a level Size texels long that a screen column covers, from the
// bitmap column B(X) it shows and B(X + 1); rows likewise.
struct TIEBoxSpan {
  int Begin, End;
};
inline TIEBoxSpan BoxSpan(int From, int Next, int Level, int Size) {
  const int Begin = From >> Level;
  return {Begin, std::max(Begin + 1, std::min(Next >> Level, Size))};
}

// The screen pixel: the mean, per channel and rounded half up, of texels Across of each of the
// Count rows.
TIEPixel BoxMean(const TIEPixel* const* Rows, int Count, TIEBoxSpan Across);

// Device rows a renderer writes: row J of a rectangle at First plus J * Stride bytes, and what
// shows where the image does not.
struct TIEDeviceRows {
  TIEPixel* First;
  std::ptrdiff_t Stride;
  TIEPixel Background;
  TIEPixel* Row(int J) const {
    return reinterpret_cast<TIEPixel*>(reinterpret_cast<unsigned char*>(First) + J * Stride);
  }
};

// The filter drawn: the spans of a rectangle worked out once, each screen pixel then BoxMean of
// its texels or, where every pixel covers at most two each way, the same mean by the row loop,
// which takes the columns in runs alike.
class TIEBoxFilter {
 public:
  explicit TIEBoxFilter(const TIEPixelLoops& Loops = Kernels()) : FLoops(Loops) {}
  // Writes the view's device pixels Scr into Out.
  void Render(const TIEViewTransform& View, const TIEShownImage& Image, TIEPyramid& Pyramid, const TRect& Scr,
              const TIEDeviceRows& Out);

 private:
  void PlanRuns();
  // The rows of the level that device row Rows covers, the first of them texel TX0.
  void ReadTexels(const TIEShownImage& Image, const TIEPyramid& Pyramid, int Level, TIEBoxSpan Rows);
  void MeansOfRow(int Rows, TIEPixel* Out) const;

  const TIEPixelLoops& FLoops;
  // What the spans below were worked out for: the view's zoom and origin, the rectangle, the
  // image's size.
  std::array<double, 9> FPlanned{};
  int FFirst = 0, FTop = 0;
  std::vector<int> FAt;
  // The texels each device column and row of the image covers, columns counted from TX0.
  std::vector<TIEBoxSpan> FAcross, FDown;
  int FTX0 = 0;
  // Some column covers three texels or more: every pixel by the definition.
  bool FWide = false;
  std::vector<TIEBoxRun> FRuns;
  std::vector<TIEPick> FPicks;
  std::vector<std::vector<TIEPixel>> FBuffers;
  std::vector<const TIEPixel*> FRead;
};
