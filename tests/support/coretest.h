// SPDX-License-Identifier: MIT
// What the pixel core's tests share: readable failures and whole-image reads. No Qt.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "imageview/bitmap.h"
#include "vcl/types.h"

inline void PrintTo(const TPoint& P, std::ostream* Out) { *Out << "(" << P.X << ", " << P.Y << ")"; }
inline void PrintTo(const TRect& R, std::ostream* Out) {
  *Out << "(" << R.Left << ", " << R.Top << ", " << R.Right << ", " << R.Bottom << ")";
}
inline void PrintTo(const TColor& C, std::ostream* Out) { *Out << "$" << std::hex << C.Value << std::dec; }

// Every pixel, row after row, read one at a time so that no row path is trusted.
inline std::vector<TIEPixel> PixelsOf(const TIEBitmap& Bitmap) {
  std::vector<TIEPixel> Out;
  Out.reserve(std::size_t(Bitmap.Width()) * std::size_t(Bitmap.Height()));
  for (int Y = 0; Y < Bitmap.Height(); ++Y)
    for (int X = 0; X < Bitmap.Width(); ++X) Out.push_back(Bitmap.PixelAt(X, Y));
  return Out;
}
