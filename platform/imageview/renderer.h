// SPDX-License-Identifier: MIT
// What the view shows, written as device pixels into rows the caller owns: the bitmap under the
// zoom and scroll, the open stroke over it, and the background beyond the image. No widgets.
#pragma once

#include <cstddef>
#include <vector>

#include "imageview/bitmap.h"
#include "imageview/kernels.h"
#include "imageview/pyramid.h"
#include "imageview/stroke.h"
#include "imageview/viewtransform.h"
#include "imageview/zoomedout.h"

class TIERenderer {
 public:
  explicit TIERenderer(const TIEKernels& Kernels = ::Kernels()) : FKernels(Kernels), FZoomedOut(Kernels) {}
  // Writes the view's device pixels Scr; row J of Scr goes to the Scr.Width() pixels at
  // Rows + J * Stride bytes. From 100 % up each device pixel shows the bitmap pixel under it;
  // below, the mean of those it covers, from Pyramid (kept current by the caller).
  void Render(const TIEViewTransform& View, const TIEBitmap& Bitmap, const TIEStroke& Stroke, TIEPyramid& Pyramid,
              const TRect& Scr, TIEPixel* Rows, std::ptrdiff_t Stride, TIEPixel Background);

 private:
  // How device columns map to bitmap columns, decided once per rectangle.
  enum class TColumns {
    Unit,      // 100 %: column I shows bitmap column Column0 + I
    OneToOne,  // the visible columns are consecutive bitmap columns, though not at 100 %
    Mapped,    // any other zoom: FColumn says which bitmap column each device column shows
  };
  void PlanColumns(const TIEViewTransform& View, const TIEBitmap& Bitmap, const TRect& Scr);
  // A mapped row the stroke does not cross: its pixels picked straight from the tiles.
  void PickRow(const TIEViewTransform& View, const TIEBitmap& Bitmap, const TRect& Scr, int J, int Y,
               TIEPixel* Line);

  struct TSpan {
    int TileX, From, To;  // the device columns [From, To) that show tile column TileX
  };

  const TIEKernels& FKernels;
  TIEBoxFilter FZoomedOut;
  TColumns FColumns = TColumns::Unit;
  int FColumn0 = 0;            // the bitmap column device column 0 shows
  int FFirst = 0, FLast = -1;  // the device columns that show the bitmap
  // Scratch kept from rectangle to rectangle: a drag renders many small ones.
  std::vector<int> FColumn;
  std::vector<TSpan> FSpans;
  std::vector<TIEPixel> FSource;
  // Each span's tile in the band of 64 bitmap rows the last row lay in.
  std::vector<const TIEPixel*> FBases;
  int FBand = -1;
};
