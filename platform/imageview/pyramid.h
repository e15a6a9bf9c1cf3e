// SPDX-License-Identifier: MIT
// Zoomed out, the view shows every screen pixel as the mean of the image pixels under it, so no
// mark drops out between sampled rows and columns. The means come from a pyramid of half-size
// levels of the image as the view shows it at 100 % (the bitmap with the open stroke on it).
//
// The filter, exactly. At zoom z < 100 %:
//  - the level is the largest L in 0..MaxLevel with z * 2^L <= 100, so a screen pixel spans
//    1 to 2 texels of it along each axis. Level 0 is the image itself; a texel of level L is the
//    mean, per channel and rounded half up, of the (up to) 2 x 2 texels of level L - 1 it covers;
//    at an odd edge the missing ones do not count.
//  - screen column X shows the image where its nearest-neighbour column B(X) = XScr2Bmp(X) lies
//    in the bitmap, as at any zoom. It covers the level-L texel columns from B(X) >> L up to, not
//    including, B(X + 1) >> L, clipped to the level, and at least the first. Rows likewise.
//  - the screen pixel is the mean, per channel and rounded half up, of the texels it covers.
// Each texel belongs to exactly one screen pixel, so a mark always shows in one, and the mean of
// equal values is that value: a plain area keeps its exact colour at every zoom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imageview/bitmap.h"
#include "imageview/boxkernels.h"
#include "imageview/stroke.h"
#include "imageview/tilemeans.h"
#include "imageview/viewtransform.h"

class TIEPyramid {
 public:
  // The zoom's floor, 1 %, is 100 texels of 64 pixels or fewer.
  static constexpr int MaxLevel = 6;
  // Cells are the unit of staleness: one texel at the top level, a tile at the bottom.
  static constexpr int Cell = 1 << MaxLevel;
  // A change up to this many pixels is carried up the levels at once; a larger one (undo, a fill,
  // a merge) leaves its cells stale until they are shown.
  static constexpr long long EagerArea = Cell * Cell;

  static int LevelFor(double Zoom);
  // Bmp grown outwards to whole texels Texel pixels wide (a power of two).
  static TRect Snap(const TRect& Bmp, int Texel);

  // Fits the pyramid to a bitmap of that size and frees its levels.
  void Reset(int Width, int Height);
  // The pixels in Bmp may look different now. Stroke may be null: no open stroke.
  void Changed(const TIEBitmap& Bitmap, const TIEStroke* Stroke, const TRect& Bmp);
  // Brings levels 1..Level up to date where they show the bitmap pixels in Bmp.
  void Prepare(const TIEBitmap& Bitmap, const TIEStroke* Stroke, int Level, const TRect& Bmp);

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
  void Rebuild(const TIEBitmap& Bitmap, const TIEStroke* Stroke, int Level, const TRect& Bmp);
  template <typename F>
  void ForEachCell(const TRect& Bmp, F&& Each);

  int FWidth = 0;
  int FHeight = 0;
  int FCellsAcross = 0;
  std::vector<std::vector<TIEPixel>> FLevels;
  // How many levels above the image are current in each cell.
  std::vector<std::uint8_t> FCurrent;
  std::vector<TIEPixel> FScratch;
};

// Draws a rectangle of the view zoomed out, by the filter above.
class TIEBoxFilter {
 public:
  // Writes device pixels Scr of the view into rows Stride bytes apart from Rows (the first one
  // Scr's top-left), Background where the view shows no image.
  void Render(const TIEViewTransform& View, TIEPyramid& Pyramid, const TIEBitmap& Bitmap, const TIEStroke* Stroke,
              const TRect& Scr, TIEPixel* Rows, std::ptrdiff_t Stride, TIEPixel Background);

  // What the row loops read: the two texels a column adds across.
  using TPick = TIEPick;
  // Columns in a row that the row loop handles alike: two texels side by side each, the next
  // column the next two; single texels in turn; anything else.
  struct TRun {
    enum TKind : std::uint8_t { Pairs, Singles, Other };
    std::uint32_t Column, Count;
    TKind Kind;
  };
  // Shorter runs cost more to set up than their columns one at a time.
  static constexpr std::size_t MinRun = 8;
  // Above the image, columns with no regular run are averaged in blocks nearly as fast as a
  // run: a shorter one costs more in its cuts (as at 26 %, twelve pairs and a single) than it
  // saves.
  static constexpr std::size_t MinRunAbove = 32;

 private:
  // Texel row Y from X0 to X1 as one run; level 0 is composed into row buffer Buffer.
  const TIEPixel* TexelRow(const TIEBitmap& Bitmap, const TIEStroke* Stroke, const TIEPyramid& Pyramid, int Level,
                           int Y, int X0, int X1, int Buffer);
  // Eight columns at a time of a level-0 row, from the tiles' rows (none where another loop
  // draws the rows: a higher level, three texels a pixel, fewer than eight columns, or few
  // pixels two texels wide).
  void LayLanes(int Level, bool Slow, int X0, int X1);
  // Fewer than one pixel in this many two texels wide: the rows are left to the row loops.
  static constexpr int FewPairs = 25;
  // A row of the image itself not under the stroke: the columns from rows Y and Y + 1 (when Two)
  // of the tiles, asking meanwhile for rows Ahead and Ahead + 1.
  void RenderTiles(const TIEBitmap& Bitmap, int Y, bool Two, int Ahead, int X0, int X1, TIEPixel* Out);
  // Blocks for the Other runs of a level above the image, whose rows hold Length texels.
  void PlanBlocksAbove(int Level, int Length);
  // Any number of texels a pixel: only where rounding at a zoom next to a power of two makes
  // a pixel cover three.
  void RenderRowSlowly(const TIEBitmap& Bitmap, const TIEStroke* Stroke, const TIEPyramid& Pyramid, int Level, int Y0,
                       int Y1, TIEPixel* Line);

  // XScr2Bmp of the rectangle's columns up to the one after the last shown; YScr2Bmp of rows.
  std::vector<int> FColumnAt;
  std::vector<int> FRowAt;
  // The texels each shown column covers, [FBegin, FEnd).
  std::vector<int> FBegin;
  std::vector<int> FEnd;
  std::vector<TPick> FGather;
  std::vector<TRun> FRuns;
  // Each run's first block, if planned.
  static constexpr std::uint32_t NoBlocks = ~0u;
  std::vector<std::uint32_t> FFirstBlock;
  std::vector<TIEBlock> FBlocks;
  std::vector<TIELaneGroup> FGroups;
  // The row's texels in each tile column shown, then in each seam; the row below's.
  std::vector<const TIEPixel*> FUpper;
  std::vector<const TIEPixel*> FLower;
  // The seams the groups read; each tile edge's seam holds the row's texels, and SeamStride on
  // the row below's.
  std::vector<std::uint32_t> FSeamsUsed;
  std::vector<bool> FSeamed;
  std::vector<TIEPixel> FSeams;
  // The first row of each tile column shown in the row of tiles FBand, then in the one below.
  int FBand = -1;
  std::vector<const TIEPixel*> FBases;
  std::vector<std::uint32_t> FWideSums;
  std::vector<TIEPixel> FRows[2];
};
