// SPDX-License-Identifier: MIT
// Dabs: which pixels one dab paints, a row at a time, and where the dabs of a straight run go.
#pragma once

#include <algorithm>
#include <cstdint>

#include "imageview/ietypes.h"
#include "imageview/spray.h"

// A dab's pixels in a row: bit K of Bits is pixel X0 + K of row Y.
struct TIEDabRow {
  int Y, X0;
  std::uint64_t Bits;
};
// Where a dab's rows go, top down and left to right, in batches of up to BatchRows: one call for
// a dab of up to 64 rows.
struct TIEDabSink {
  static constexpr int BatchRows = 64;
  void (*Take)(void* Context, const TIEDabRow* Rows, int Count);
  void* Context;
};

// What a dab paints with: the brush's disc and fill.
struct TIEDabTip {
  const TIEDisc& Disc;
  TIEBrushFill Fill;
  double Density;  // the share of a spray's pixels kept
};

// The pixels of the disc at At inside Clip. A solid dab covers them all. A spray dab draws once
// for each, in rows top down and each row left to right, and keeps those whose draw falls below
// the density (as Uniform() would); where it kept none, one of them at random, so every dab that
// touches Clip shows. Rows with no pixel are left out; X0 steps by 64 from the clipped box's left
// across a wide dab.
void PaintDabRows(TPoint At, const TIEDabTip& Tip, TIESprayGenerator& Random, const TRect& Clip,
                  const TIEDabSink& Sink);

// A straight run of the brush: From has its dab already, To gets one.
struct TIELine {
  TPoint From, To;
};

// Calls Dab(x, y) for the dab centres of Line after its From, Spacing pixels apart along the
// longer axis, skipping those whose box cannot reach Clip. The skipped part costs nothing,
// however far apart the ends are.
template <class TDab>
void ForEachLineDab(TIELine Line, int Spacing, const TIEDisc& Disc, const TRect& Clip, TDab&& Dab) {
  const TPoint From = Line.From, To = Line.To;
  const long long DX = (long long)To.X - From.X;
  const long long DY = (long long)To.Y - From.Y;
  const long long Length = std::max(DX < 0 ? -DX : DX, DY < 0 ? -DY : DY);
  if (Length == 0) return;
  const long long Space = std::max(1, Spacing);
  const long long Steps = (Length + Space - 1) / Space;
  auto At = [&](long long I) {
    // Rounded to the nearest pixel, halves away from From.
    auto Lerp = [&](int A, long long D) {
      // Below 2^31 pixels D * I fits 64 bits, and a 128-bit division costs a library call per dab.
      if (Length < (1LL << 31)) {
        const long long Num = D * I;
        return int(A + (Num >= 0 ? Num + Steps / 2 : Num - Steps / 2) / Steps);
      }
      __extension__ using TWide = __int128;  // D * I needs 65 bits for ends at the far corners of int
      const TWide Num = TWide(D) * I;
      const TWide Q = (Num >= 0 ? Num + Steps / 2 : Num - Steps / 2) / Steps;
      return int(A + Q);
    };
    return TPoint(Lerp(From.X, DX), Lerp(From.Y, DY));
  };
  // Keep only the steps whose dab can touch Clip: clip the run to Clip grown by the disc.
  double T0 = 0, T1 = 1;
  auto Narrow = [&](double P, double Q) {  // keep t with P * t <= Q
    if (P == 0) return Q >= 0;
    const double T = Q / P;
    if (P < 0)
      T0 = std::max(T0, T);
    else
      T1 = std::min(T1, T);
    return T0 <= T1;
  };
  const double Grow = -Disc.Lo + 1.0;
  const bool Hits = Narrow(-double(DX), From.X - (Clip.Left - Grow)) && Narrow(double(DX), (Clip.Right + Grow) - From.X) &&
                    Narrow(-double(DY), From.Y - (Clip.Top - Grow)) && Narrow(double(DY), (Clip.Bottom + Grow) - From.Y);
  if (!Hits) return;
  const long long First = std::max(1LL, (long long)(T0 * double(Steps)) - 1);
  const long long Last = std::min(Steps, (long long)(T1 * double(Steps)) + 2);
  for (long long I = First; I <= Last; ++I) {
    const TPoint P = At(I);
    if (!Disc.BoxAt(P.X, P.Y).Intersected(Clip).IsEmpty()) Dab(P.X, P.Y);
  }
}
