// SPDX-License-Identifier: MIT
#include "imageview/dab.h"

#include <algorithm>
#include <limits>

TIEDisc::TIEDisc(int ASize) : Size(std::clamp(ASize, 1, 4096)), Lo(-(Size / 2)), Hi((Size - 1) / 2) {}

TRect TIEDisc::BoxAt(int X, int Y) const {
  // Sums of two ints are exact in 64 bits, so they saturate there: every dab asks for its box.
  const auto Clamp = [](long long V) {
    return int(std::clamp<long long>(V, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  };
  return {Clamp((long long)X + Lo), Clamp((long long)Y + Lo), Clamp((long long)X + Hi + 1),
          Clamp((long long)Y + Hi + 1)};
}
