// SPDX-License-Identifier: MIT
// Where the program's brush (round, size 3) may paint on a bitmap, worked out from its shape
// alone: the pixels a dab or a straight run of dabs may change, row by row.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "vcl/types.h"

struct TSegment {
  TPoint From, To;
};

struct TSpan {
  int Y, X0, X1;  // [X0, X1) of row Y, inside the bitmap
};

class TDabReach {
 public:
  TDabReach() = default;
  TDabReach(int AW, int AH) : W(AW), H(AH) {}

  // The brush is round, size 3: that covers the whole 3 x 3 square about its centre.
  bool ReachesBitmap(TPoint P) const { return P.X >= -1 && P.X <= W && P.Y >= -1 && P.Y <= H; }

  void Box(TPoint P, std::vector<TSpan>& Out) const {
    for (long long Y = (long long)P.Y - 1; Y <= (long long)P.Y + 1; ++Y)
      if (Y >= 0 && Y < H) Clip(int(Y), (long double)P.X - 1, (long double)P.X + 1, Out);
  }

  // What a straight run of 3 x 3 dabs may cover: dab centres lie within half a pixel of the segment
  // on each axis, so a covered pixel lies within 1.5 of some point of it on both axes at once.
  std::vector<TSpan> SegmentSpans(const TSegment& S) const {
    std::vector<TSpan> Out;
    const long double FX = S.From.X, FY = S.From.Y, DX = (long double)S.To.X - S.From.X,
                      DY = (long double)S.To.Y - S.From.Y;
    const long double Reach = 1.5L + 1e-9L;
    const long double Top = std::max<long double>(0, std::min(FY, FY + DY) - 2);
    const long double Bottom = std::min<long double>(H - 1, std::max(FY, FY + DY) + 2);
    for (long double Y = std::ceil(Top); Y <= Bottom; ++Y) {
      long double T0 = 0, T1 = 1;
      if (DY == 0) {
        if (std::abs(Y - FY) > Reach) continue;
      } else {
        T0 = (Y - Reach - FY) / DY;
        T1 = (Y + Reach - FY) / DY;
        if (T0 > T1) std::swap(T0, T1);
        T0 = std::max<long double>(T0, 0);
        T1 = std::min<long double>(T1, 1);
        if (T0 > T1) continue;
      }
      const long double XA = FX + T0 * DX, XB = FX + T1 * DX;
      Clip(int(Y), std::min(XA, XB) - Reach, std::max(XA, XB) + Reach, Out);
    }
    return Out;
  }

 private:
  void Clip(int Y, long double X0, long double X1, std::vector<TSpan>& Out) const {
    if (Y < 0 || Y >= H) return;
    const int L = int(std::max<long double>(0, std::ceil(X0)));
    const int R = int(std::min<long double>(W, std::floor(X1) + 1));
    if (L < R) Out.push_back({Y, L, R});
  }

  int W = 0, H = 0;
};
