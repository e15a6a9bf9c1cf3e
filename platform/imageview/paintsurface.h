// SPDX-License-Identifier: MIT
// What the brush tool paints on. The view core is one; the tool knows nothing else of it.
#pragma once

#include "imageview/bitmap.h"
#include "imageview/damage.h"
#include "imageview/stroke.h"

// Each of its parts is the same object for the surface's life: the tool asks for them once.
class TIEPaintSurface {
 public:
  // The bitmap strokes are merged into.
  virtual TIEBitmap& Bitmap() = 0;
  // The open stroke, shown over the bitmap until it is merged.
  virtual TIEStroke& Stroke() = 0;
  // Writes the open stroke into the bitmap and clears it.
  virtual void MergeStroke() = 0;
  // Told as a stroke begins, before its first dab, while the bitmap is still as it was. False:
  // the stroke must not begin (its undo entry found no memory).
  virtual bool StrokeBegins() = 0;
  // Where the stroke's changes are reported; the bitmap reports its own.
  virtual TIEDamageSink& Damage() = 0;

 protected:
  ~TIEPaintSurface() = default;
};
