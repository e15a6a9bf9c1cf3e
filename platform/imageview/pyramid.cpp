// SPDX-License-Identifier: MIT
#include "imageview/pyramid.h"

#include <algorithm>
#include <limits>

int TIEPyramid::LevelFor(double Zoom) {
  int Level = 0;
  // Doubling is exact, so the comparison is too.
  while (Level < MaxLevel && Zoom * double(2 << Level) <= 100) ++Level;
  return Level;
}

void TIEPyramid::Reset(int Width, int Height) {
  // The cells first: without their memory, the pyramid stays as it was.
  const int W = std::max(0, Width), H = std::max(0, Height);
  FCurrent.assign(std::size_t(CeilShift(W, MaxLevel)) * std::size_t(CeilShift(H, MaxLevel)), 0);
  FWidth = W;
  FHeight = H;
  FCellsAcross = CeilShift(FWidth, MaxLevel);
  FLevels.clear();
  FLevels.shrink_to_fit();
}

std::size_t TIEPyramid::Bytes() const {
  std::size_t Sum = 0;
  for (const auto& Level : FLevels) Sum += Level.size() * sizeof(TIEPixel);
  return Sum;
}

void TIEPyramid::Allocate(int Level) {
  // New levels start stale everywhere: no cell counts them current yet.
  while (Levels() < Level) {
    const int L = Levels() + 1;
    FLevels.emplace_back(std::size_t(Width(L)) * std::size_t(Height(L)));
  }
}

template <typename F>
void TIEPyramid::ForEachCell(const TRect& Bmp, F&& Each) {
  const TRect Area = Bmp.Intersected({0, 0, FWidth, FHeight});
  if (Area.IsEmpty()) return;
  for (int CY = Area.Top >> MaxLevel; CY <= (Area.Bottom - 1) >> MaxLevel; ++CY)
    for (int CX = Area.Left >> MaxLevel; CX <= (Area.Right - 1) >> MaxLevel; ++CX) {
      const TRect CellRect(CX * Cell, CY * Cell, (CX + 1) * Cell, (CY + 1) * Cell);
      Each(FCurrent[std::size_t(CY) * std::size_t(FCellsAcross) + std::size_t(CX)], Area.Intersected(CellRect));
    }
}

void TIEPyramid::Changed(const TIEShownImage& Image, const TRect& Bmp) {
  if (FLevels.empty()) return;
  const long long Area = (long long)Bmp.Width() * Bmp.Height();
  if (Bmp.IsEmpty() || Area > EagerArea) {
    ForEachCell(Bmp, [](std::uint8_t& Current, const TRect&) { Current = 0; });
    return;
  }
  ForEachCell(Bmp, [&](std::uint8_t& Current, const TRect& Part) {
    for (int L = 1; L <= Current; ++L) Rebuild(Image, L, Part);
  });
}

void TIEPyramid::Prepare(const TIEShownImage& Image, int Level, const TRect& Bmp) {
  Level = std::min(Level, MaxLevel);
  if (Level <= 0) return;
  Allocate(Level);
  ForEachCell(Bmp, [&](std::uint8_t& Current, const TRect& Part) {
    if (Current >= Level) return;
    // The whole cell: the next change inside it is then carried up from current texels.
    const TRect Whole =
        TRect(Part.Left & -Cell, Part.Top & -Cell, (Part.Left & -Cell) + Cell, (Part.Top & -Cell) + Cell)
            .Intersected({0, 0, FWidth, FHeight});
    for (int L = Current + 1; L <= Level; ++L) Rebuild(Image, L, Whole);
    Current = std::uint8_t(Level);
  });
}

void TIEPyramid::Rebuild(const TIEShownImage& Image, int Level, const TRect& Bmp) {
  const int X0 = Bmp.Left >> Level, X1 = ((Bmp.Right - 1) >> Level) + 1;
  const int Y0 = Bmp.Top >> Level, Y1 = ((Bmp.Bottom - 1) >> Level) + 1;
  const int BelowW = Width(Level - 1), BelowH = Height(Level - 1);
  const int Children = std::min(BelowW, 2 * X1) - 2 * X0;
  // At an odd right edge the last texel has one child, which counts for both.
  const int Whole = std::min(X1 - X0, Children / 2);
  TIEPixel* Out = FLevels[std::size_t(Level - 1)].data() + std::size_t(X0);
  const std::size_t Stride = std::size_t(Width(Level));
  for (int Y = Y0; Y < Y1; ++Y) {
    // At an odd bottom edge the lower row is the upper one.
    const int Upper = 2 * Y, Lower = std::min(2 * Y + 1, BelowH - 1);
    const TIEPixel *R0, *R1;
    if (Level == 1) {
      FScratch.resize(2 * std::size_t(Children));
      Image.ReadRow(Upper, 2 * X0, 2 * X0 + Children, FScratch.data());
      Image.ReadRow(Lower, 2 * X0, 2 * X0 + Children, FScratch.data() + Children);
      R0 = FScratch.data();
      R1 = R0 + Children;
    } else {
      R0 = Row(Level - 1, Upper) + 2 * X0;
      R1 = Row(Level - 1, Lower) + 2 * X0;
    }
    TIEPixel* To = Out + std::size_t(Y) * Stride;
    const TIEBoxRun Runs[2] = {{0, Whole, 2, 0}, {Whole, X1 - X0 - Whole, 1, std::uint32_t(2 * Whole)}};
    FLoops.MeanOfRuns({R0, R1, nullptr}, Runs, 2, To);
  }
}
