// SPDX-License-Identifier: MIT
// What the view shows, written as device pixels into rows the caller owns: the image as shown
// under the zoom and scroll, and the background beyond it. No widgets.
#pragma once

#include <vector>

#include "imageview/boxfilter.h"

class TIERenderer {
 public:
  explicit TIERenderer(const TIEPixelLoops& Loops = Kernels()) : FLoops(Loops), FZoomedOut(Loops) {}
  // Writes the view's device pixels Scr into Out. From 100 % up each device pixel shows the
  // image pixel under it; below, the mean of those it covers, from Pyramid (kept current by the
  // caller).
  void Render(const TIEViewTransform& View, const TIEShownImage& Image, TIEPyramid& Pyramid, const TRect& Scr,
              const TIEDeviceRows& Out);

 private:
  const TIEPixelLoops& FLoops;
  TIEBoxFilter FZoomedOut;
  std::vector<int> FColumns;
  std::vector<TIEPixel> FSource;
};
