// SPDX-License-Identifier: MIT
// One stamp of the program's brush (white spray, size 3) on a flat image, written the plainest
// way: each pixel of the 3 x 3 disc kept as its draw falls below the density, and one of them
// at random when none was. The draws are the brush's own, so a seeded run makes the program's
// very pixels: the benchmarks' floor for a dotted circle, and what a test holds the program to.
#pragma once

#include <cstdint>
#include <vector>

#include "imageview/spray.h"
#include "vcl/types.h"

// Returns the box the stamp may have changed.
inline TRect SprayStamp(std::vector<std::uint32_t>& Image, int Width, int Height, TPoint At,
                        TIESprayGenerator& Random, double Density = 0.25, std::uint32_t Colour = 0xFFFFFFFFu) {
  const TRect Box = TRect(At.X - 1, At.Y - 1, At.X + 2, At.Y + 2).Intersected(TRect(0, 0, Width, Height));
  if (Box.IsEmpty()) return Box;
  int Kept = 0;
  for (int Y = Box.Top; Y < Box.Bottom; ++Y)
    for (int X = Box.Left; X < Box.Right; ++X)
      if (Random.Uniform() < Density) {
        Image[std::size_t(Y) * std::size_t(Width) + std::size_t(X)] = Colour;
        ++Kept;
      }
  if (Kept == 0) {
    const int Pick = int(Random.Below(std::uint64_t(Box.Width() * Box.Height())));
    Image[std::size_t(Box.Top + Pick / Box.Width()) * std::size_t(Width) + std::size_t(Box.Left + Pick % Box.Width())] =
        Colour;
  }
  return Box;
}
