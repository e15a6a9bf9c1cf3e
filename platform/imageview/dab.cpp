// SPDX-License-Identifier: MIT
#include "imageview/dab.h"

#include <algorithm>
#include <limits>

TIEDisc::TIEDisc(int ASize) : Size(std::clamp(ASize, 1, 4096)), Lo(-(Size / 2)), Hi((Size - 1) / 2), FLast{} {
  for (int Row = 0; Row < std::min(Size, KeptRows); ++Row) FLast[Row] = std::uint8_t(LastOf(Size, Lo + Row));
}
