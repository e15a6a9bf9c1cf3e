// SPDX-License-Identifier: MIT
// Zoomed out, the view shows every screen pixel as the mean of the image pixels under it, so no
// mark drops out between sampled rows and columns. The means come from a pyramid of half-size
// levels of the image as the view shows it at 100 % (the bitmap with the open stroke on it).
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
//
// This file is that definition as the product runs it, pixel by pixel; the planner and the
// kernels (zoomedout.h) are a faster way to the same pixels, and leave to it what they don't list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "imageview/bitmap.h"
#include "imageview/pyramid.h"
#include "imageview/stroke.h"

// The texels [Begin, End) of a level Size texels long that a screen column covers, from the
// bitmap column B(X) it shows and B(X + 1); rows likewise.
struct TIEBoxSpan {
  int Begin, End;
};
inline TIEBoxSpan BoxSpan(int From, int Next, int Level, int Size) {
  const int Begin = From >> Level;
  return {Begin, std::max(Begin + 1, std::min(Next >> Level, Size))};
}

// The screen pixel: the mean, per channel and rounded half up, of texels [X0, X1) of each of the
// Count rows.
TIEPixel BoxMean(const TIEPixel* const* Rows, int Count, int X0, int X1);

// Rows of a level as the filter reads them: the pyramid's above the image; at level 0 the image
// as shown, composed into buffers of its own.
class TIETexelRows {
 public:
  // Texels [X0, X1) of row Y of the level, in buffer Buffer at level 0.
  const TIEPixel* Row(const TIEBitmap& Bitmap, const TIEStroke* Stroke, const TIEPyramid& Pyramid, int Level, int Y,
                      int X0, int X1, std::size_t Buffer);

  // The rows one screen row reads.
  std::vector<const TIEPixel*> Read;

 private:
  std::vector<std::vector<TIEPixel>> FBuffers;
};

// A screen row over texel rows [Y0, Y1) of the level, any number of texels a pixel: pixel I
// covers texel columns Spans[I], the first of them TX0, the last before TX1.
void BoxFilterRow(TIETexelRows& Rows, const TIEBitmap& Bitmap, const TIEStroke* Stroke, const TIEPyramid& Pyramid,
                  int Level, int Y0, int Y1, const TIEBoxSpan* Spans, std::size_t Count, TIEPixel* Out);
