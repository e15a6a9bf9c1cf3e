// SPDX-License-Identifier: MIT
// One dab by its definition, a pixel at a time: what the brush tool's rows are held to.
#pragma once

#include <cstdint>

#include "imageview/dab.h"

// Calls Plot(x, y) for each pixel of the disc at At inside Clip that the dab paints: all of them
// when solid; for spray those whose Uniform() draw, one a pixel in rows top down and left to
// right, falls below the density, or where none did, the pixel Below(inside) picks.
template <class TPlot>
void ReferenceDab(TPoint At, const TIEDabTip& Tip, TIESprayGenerator& Random, const TRect& Clip, TPlot&& Plot) {
  const int X = At.X, Y = At.Y;
  const TIEDisc& Disc = Tip.Disc;
  const TRect Box = Disc.BoxAt(X, Y).Intersected(Clip);
  if (Box.IsEmpty()) return;
  int Painted = 0;
  int Inside = 0;
  for (int PY = Box.Top; PY < Box.Bottom; ++PY)
    for (int PX = Box.Left; PX < Box.Right; ++PX) {
      if (!Disc.Contains(PX - X, PY - Y)) continue;
      ++Inside;
      if (Tip.Fill == iebfSpray && Random.Uniform() >= Tip.Density) continue;
      Plot(PX, PY);
      ++Painted;
    }
  if (Painted > 0 || Inside == 0) return;
  std::uint64_t Pick = Random.Below(std::uint64_t(Inside));
  for (int PY = Box.Top; PY < Box.Bottom; ++PY)
    for (int PX = Box.Left; PX < Box.Right; ++PX)
      if (Disc.Contains(PX - X, PY - Y) && Pick-- == 0) {
        Plot(PX, PY);
        return;
      }
}
