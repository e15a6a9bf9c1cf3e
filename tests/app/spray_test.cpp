// SPDX-License-Identifier: MIT
// The spray as a user gets it: single clicks on the blank image, each one dab of the white size-3
// spray brush, counted pixel by pixel in the bitmap afterwards.
#include <array>
#include <cmath>

#include "support/formfixture.h"

namespace {

class SprayTest : public FormFixture {};

// The brush tool paints each pixel of a spray dab's disc with probability 1/4, and one pixel of
// the disc when that missed them all, so every dab shows.
constexpr double Density = 0.25;

}  // namespace

TEST_F(SprayTest, ClicksPaintTheStatedShareOfTheDiscAndEveryDabShows) {
  Iv->BrushTool->SprayGenerator.Seed(20261221);
  // A size-3 round brush covers the whole 3 x 3 square: its corners lie √2 < 1.5 from the centre.
  constexpr int Across = 60, Down = 40, Gap = 4;  // 2400 dabs, apart so no two discs touch
  const TPoint Origin(20, 20);
  for (int J = 0; J < Down; ++J)
    for (int I = 0; I < Across; ++I) Click({Origin.X + I * Gap, Origin.Y + J * Gap});

  const TIEBitmap* Bitmap = Iv->GetLayer(0)->Bitmap;
  const TColor White = 0xFFFFFF;
  long long Painted = 0;
  std::array<long long, 9> AtOffset{};  // how often each pixel of the disc was painted
  for (int J = 0; J < Down; ++J)
    for (int I = 0; I < Across; ++I) {
      const TPoint C(Origin.X + I * Gap, Origin.Y + J * Gap);
      int InDab = 0;
      for (int DY = -1; DY <= 1; ++DY)
        for (int DX = -1; DX <= 1; ++DX) {
          const TColor Pixel = Bitmap->Pixel(C.X + DX, C.Y + DY);
          ASSERT_TRUE(Pixel == White || Pixel == StartBlue) << "dab at (" << C.X << ", " << C.Y << ")";
          if (Pixel != White) continue;
          ++InDab;
          ++AtOffset[std::size_t((DY + 1) * 3 + DX + 1)];
        }
      ASSERT_GT(InDab, 0) << "the dab at (" << C.X << ", " << C.Y << ") shows nothing";
      Painted += InDab;
    }
  // Nothing between the dabs: the brush paints only inside its disc.
  long long AllWhite = 0;
  for (int Y = 0; Y < Bitmap->Height(); ++Y)
    for (int X = 0; X < Bitmap->Width(); ++X) AllWhite += Bitmap->Pixel(X, Y) == White;
  EXPECT_EQ(AllWhite, Painted);

  // Expected share: 1/4, plus the one pixel of a dab that missed all nine, 0.75^9 / 9 = 0.0083.
  // A dab paints 2.33 pixels with a standard deviation of 1.19, so over 2400 dabs the share's is
  // 0.0027: a band of ±0.02 is seven of them, wide for any seed, narrow beside a solid brush (1)
  // or one that paints only the pixel every dab must show (1/9).
  const double Dabs = Across * Down;
  const double Expected = Density + std::pow(1 - Density, 9) / 9;
  EXPECT_NEAR(Painted / (9 * Dabs), Expected, 0.02);
  // Every pixel of the disc takes its share: no corner left out, no centre favoured (each
  // share's standard deviation is 0.009; the band is five of them).
  for (std::size_t K = 0; K < AtOffset.size(); ++K)
    EXPECT_NEAR(AtOffset[K] / Dabs, Expected, 0.045) << "disc pixel " << int(K % 3) - 1 << ", " << int(K / 3) - 1;
}
