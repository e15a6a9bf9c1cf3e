// SPDX-License-Identifier: MIT
// The half-size levels the zoomed-out view averages from (boxfilter.h has the definition): the
// image as the view shows it at 100 %, and above it levels whose texels are each the mean of the
// 2 x 2 below, kept current from the damage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imageview/kernels.h"
#include "imageview/stroke.h"

class TIEPyramid {
 public:
  explicit TIEPyramid(const TIEPixelLoops& Loops = Kernels()) : FLoops(Loops) {}
  static constexpr int MaxLevel = PyramidLevels;
  static constexpr int Cell = PyramidCell;
  // A change up to this many pixels is carried up the levels at once; a larger one (undo, a fill,
  // a merge) leaves its cells stale until they are shown.
  static constexpr long long EagerArea = Cell * Cell;

  static int LevelFor(double Zoom);

  // Fits the pyramid to a bitmap of that size and frees its levels.
  void Reset(int Width, int Height);
  // The pixels in Bmp may look different now.
  void Changed(const TIEShownImage& Image, const TRect& Bmp);
  // Brings levels 1..Level up to date where they show the bitmap pixels in Bmp.
  void Prepare(const TIEShownImage& Image, int Level, const TRect& Bmp);

  int Width(int Level) const { return CeilShift(FWidth, Level); }
  int Height(int Level) const { return CeilShift(FHeight, Level); }
  // A row of a level from 1 up, as last prepared.
  const TIEPixel* Row(int Level, int Y) const {
    return FLevels[std::size_t(Level - 1)].data() + std::size_t(Y) * std::size_t(Width(Level));
  }
  int Levels() const { return int(FLevels.size()); }
  std::size_t Bytes() const;

 private:
  static int CeilShift(int V, int By) { return int((static_cast<long long>(V) + (1LL << By) - 1) >> By); }
  void Allocate(int Level);
  // Recomputes level Level's texels over the bitmap pixels in Bmp, which lies inside one cell.
  void Rebuild(const TIEShownImage& Image, int Level, const TRect& Bmp);
  template <typename F>
  void ForEachCell(const TRect& Bmp, F&& Each);

  const TIEPixelLoops& FLoops;
  int FWidth = 0;
  int FHeight = 0;
  int FCellsAcross = 0;
  std::vector<std::vector<TIEPixel>> FLevels;
  // How many levels above the image are current in each cell.
  std::vector<std::uint8_t> FCurrent;
  std::vector<TIEPixel> FScratch;
};
