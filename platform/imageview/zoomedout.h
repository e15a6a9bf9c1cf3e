// SPDX-License-Identifier: MIT
// The zoomed-out view drawn fast: the filter of boxfilter.h, its rows planned once per rectangle
// into runs of columns that the kernel table's row loops take eight at a time. Whatever the plan
// does not cover (a pixel over three texels) goes the plain way, BoxFilterRow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imageview/bitmap.h"
#include "imageview/boxfilter.h"
#include "imageview/kernels.h"
#include "imageview/pyramid.h"
#include "imageview/stroke.h"
#include "imageview/viewtransform.h"

class TIEBoxFilter {
 public:
  explicit TIEBoxFilter(const TIEKernels& Kernels = ::Kernels()) : FKernels(Kernels) {}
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

 private:
  // Eight columns at a time of a level-0 row, from the tiles' rows (none where another loop
  // draws the rows: a higher level, three texels a pixel, fewer than eight columns, or few
  // pixels two texels wide).
  void LayLanes(int Level, bool Slow, int X0, int X1);
  // A row of the image itself not under the stroke: the columns from rows Y and Y + 1 (when Two)
  // of the tiles, asking meanwhile for rows Ahead and Ahead + 1.
  void RenderTiles(const TIEBitmap& Bitmap, int Y, bool Two, int Ahead, int X0, int X1, TIEPixel* Out);
  // Blocks for the Other runs of a level above the image, whose rows hold Length texels.
  void PlanBlocksAbove(int Level, int Length);
  // XScr2Bmp of the rectangle's columns up to the one after the last shown; YScr2Bmp of rows.
  std::vector<int> FColumnAt;
  std::vector<int> FRowAt;
  const TIEKernels& FKernels;
  // The texels each shown column covers.
  std::vector<TIEBoxSpan> FSpans;
  TIETexelRows FTexels;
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
};
