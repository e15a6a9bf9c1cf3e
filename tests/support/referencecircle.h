// SPDX-License-Identifier: MIT
// The dotted circle's walk, the one reference the tests and the benchmarks hold the program to:
// step by step as the program's description walks it, and the same walk in closed form for radii
// no step-by-step walk reaches. Independent of the program's code.
#pragma once

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "vcl/types.h"

// The octant walk from (0, r): x, the other coordinate y and the decision value d.
struct TReferenceWalk {
  explicit TReferenceWalk(long long r) : x(0), y(r), d(3 - 2 * r) {}
  TReferenceWalk(long long X, long long Y, long long D) : x(X), y(Y), d(D) {}
  bool Going() const { return y > x; }
  void Step() {
    if (d < 0) {
      d += 4 * x + 6;
    } else {
      d += 4 * (x - y) + 10;
      --y;
    }
    ++x;
  }
  long long x, y, d;
};

// The eight points mirrored from (a, b) about (cx, cy), in the order the program stamps them.
inline void MirroredPoints(long long cx, long long cy, long long a, long long b, long long (&Xs)[8],
                           long long (&Ys)[8]) {
  const long long X[] = {cx + a, cx - a, cx + a, cx - a, cx + b, cx - b, cx + b, cx - b};
  const long long Y[] = {cy + b, cy + b, cy - b, cy - b, cy + a, cy + a, cy - a, cy - a};
  std::copy(std::begin(X), std::end(X), Xs);
  std::copy(std::begin(Y), std::end(Y), Ys);
}

inline bool Inside(const TRect& Shown, long long X, long long Y) {
  return X >= Shown.Left && X < Shown.Right && Y >= Shown.Top && Y < Shown.Bottom;
}

// Whether any of the eight points of the walk's step lies in Shown.
inline bool AnyPointShown(long long cx, long long cy, long long a, long long b, const TRect& Shown) {
  long long Xs[8], Ys[8];
  MirroredPoints(cx, cy, a, b, Xs, Ys);
  for (int I = 0; I < 8; ++I)
    if (Inside(Shown, Xs[I], Ys[I])) return true;
  return false;
}

// The stamps in Shown, in order: every third step's eight points, the walk taken every step.
inline std::vector<TPoint> ReferenceStamps(int cx, int cy, int r, const TRect& Shown) {
  std::vector<TPoint> Out;
  int Counter = 0;
  auto Plot = [&](long long a, long long b) {
    if ((Counter = (Counter + 1) % 3) != 0) return;
    long long Xs[8], Ys[8];
    MirroredPoints(cx, cy, a, b, Xs, Ys);
    for (int I = 0; I < 8; ++I)
      if (Inside(Shown, Xs[I], Ys[I])) Out.push_back({int(Xs[I]), int(Ys[I])});
  };
  TReferenceWalk Walk(r);
  for (; Walk.Going(); Walk.Step()) Plot(Walk.x, Walk.y);
  if (Walk.y == Walk.x) Plot(Walk.x, Walk.y);
  return Out;
}

// The walk in closed form.
//
// The octant walk's y at step x is the one integer with (2y - 1)^2 < 4r^2 - 4x^2 - 1 <= (2y + 1)^2
// (its decision value compares the two candidate pixels' squared errors), falling by at most one
// a step. The walk runs while y > x, with one more call if it ends on y == x; the 3rd, 6th, ...
// calls, at x = 2, 5, 8, ..., stamp their eight mirrored points. Any radius, at no cost beyond
// the stamps themselves: the steps whose points can lie in a rectangle are found by bisection.
class TCircleModel {
 public:
  explicit TCircleModel(long long Radius) : R(Radius) {
    // The first step with y <= x: y - x falls strictly.
    long long Lo = 0, Hi = R + 1;
    while (Lo < Hi) {
      const long long Mid = Lo + (Hi - Lo) / 2;
      if (YAt(Mid) <= Mid)
        Hi = Mid;
      else
        Lo = Mid + 1;
    }
    Calls = Lo + (YAt(Lo) == Lo ? 1 : 0);
  }

  long long YAt(long long X) const {
    __extension__ using TWide = __int128;
    const TWide G = 4 * TWide(R) * R - 4 * TWide(X) * X - 1;
    if (G <= 0) return 0;
    long long Y = (long long)std::floor((std::sqrt((long double)G) + 1) / 2);
    const auto Below = [&](long long V) { return (2 * TWide(V) - 1) * (2 * TWide(V) - 1) < G; };
    const auto Reaches = [&](long long V) { return G <= (2 * TWide(V) + 1) * (2 * TWide(V) + 1); };
    while (Y > 0 && !Below(Y)) --Y;
    while (!Reaches(Y)) ++Y;
    return Y;
  }

  // The stamps, in the order the program makes them, that lie in Shown.
  std::vector<TPoint> Stamps(TPoint C, const TRect& Shown) const {
    std::vector<TPoint> Out;
    if (Shown.IsEmpty() || Calls == 0) return Out;
    std::set<long long> Steps;
    // Each of the eight points is (cx + sa·a, cy + sb·b) with (a, b) = (x, y) or (y, x).
    for (int Swap = 0; Swap < 2; ++Swap)
      for (int SA : {-1, 1})
        for (int SB : {-1, 1}) {
          // The coordinate that is x: along X when not swapped, else along Y.
          const long long XC = Swap ? C.Y : C.X, YC = Swap ? C.X : C.Y;
          const int SX = Swap ? SB : SA, SY = Swap ? SA : SB;
          const int XLo = Swap ? Shown.Top : Shown.Left, XHi = Swap ? Shown.Bottom : Shown.Right;
          const int YLo = Swap ? Shown.Left : Shown.Top, YHi = Swap ? Shown.Right : Shown.Bottom;
          // XLo <= XC + SX·x < XHi.
          long long First = SX > 0 ? XLo - XC : XC - XHi + 1;
          long long Last = SX > 0 ? XHi - 1 - XC : XC - XLo;  // inclusive
          // YLo <= YC + SY·y < YHi, y falling with x.
          const long long YMin = SY > 0 ? YLo - YC : YC - YHi + 1, YMax = SY > 0 ? YHi - 1 - YC : YC - YLo;
          First = std::max({First, 0LL, FirstBelow(YMax + 1)});
          Last = std::min({Last, Calls - 1, FirstBelow(YMin) - 1});
          for (long long X = First + ((2 - First % 3) + 3) % 3; X <= Last; X += 3) Steps.insert(X);
        }
    for (long long X : Steps) {
      long long Xs[8], Ys[8];
      MirroredPoints(C.X, C.Y, X, YAt(X), Xs, Ys);
      for (int I = 0; I < 8; ++I)
        if (Inside(Shown, Xs[I], Ys[I])) Out.push_back({int(Xs[I]), int(Ys[I])});
    }
    return Out;
  }

 private:
  // The first step whose y is below V (Calls if none).
  long long FirstBelow(long long V) const {
    long long Lo = 0, Hi = Calls;
    while (Lo < Hi) {
      const long long Mid = Lo + (Hi - Lo) / 2;
      if (YAt(Mid) < V)
        Hi = Mid;
      else
        Lo = Mid + 1;
    }
    return Lo;
  }

  long long R;
  long long Calls = 0;
};
