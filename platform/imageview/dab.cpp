#include "imageview/dab.h"

#include <algorithm>

TIEDisc::TIEDisc(int ASize) : Size(std::clamp(ASize, 1, 4096)), Lo(-(Size / 2)), Hi((Size - 1) / 2) {}

bool TIEDisc::Contains(int DX, int DY) const {
  // Odd sizes centre on the pixel, even sizes on its top-left corner.
  const double C = (Size % 2 == 0) ? 0.5 : 0.0;
  const double R = Size / 2.0;
  const double X = DX + C;
  const double Y = DY + C;
  return X * X + Y * Y <= R * R;
}

TRect TIEDisc::BoxAt(int X, int Y) const {
  const auto Clamp = [](long long V) { return SaturateToInt((long double)V); };
  return {Clamp((long long)X + Lo), Clamp((long long)Y + Lo), Clamp((long long)X + Hi + 1),
          Clamp((long long)Y + Hi + 1)};
}
