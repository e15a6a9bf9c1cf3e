// SPDX-License-Identifier: MIT
// Zoom and scroll: which bitmap pixel each device pixel of the view shows, and back.
#pragma once

#include <optional>

#include "vcl/types.h"

class TIEViewTransform {
 public:
  static constexpr double MinZoom = 1;      // %
  static constexpr double MaxZoom = 10000;  // %

  void SetViewSize(int Width, int Height);
  void SetBitmapSize(int Width, int Height);
  int ViewWidth() const { return FViewWidth; }
  int ViewHeight() const { return FViewHeight; }
  int BitmapWidth() const { return FBitmapWidth; }
  int BitmapHeight() const { return FBitmapHeight; }

  double Zoom() const { return FZoom; }
  // Keeps the bitmap point under the view's centre where it is, as far as the scroll limits let it.
  void SetZoom(double Percent);
  // One wheel notch: Percent of the current zoom, rounded, at least one point; Steps < 0 zooms out.
  void ZoomSteps(int Steps, int Percent);

  // The bitmap point a device pixel of the view shows; not clipped to the bitmap. At 100 % from a
  // whole pixel, as at start-up, a shift: every press, move and repaint asks.
  int XScr2Bmp(int X) const {
    return FShiftX ? Shifted(X, *FShiftX) : SaturateToInt(FloorOf(FOriginX + X / Scale()));
  }
  int YScr2Bmp(int Y) const {
    return FShiftY ? Shifted(Y, *FShiftY) : SaturateToInt(FloorOf(FOriginY + Y / Scale()));
  }
  // The first device pixel that shows bitmap column / row B (may lie outside the view).
  int XBmp2Scr(int B) const { return SaturateToInt(CeilOf((B - FOriginX) * Scale())); }
  int YBmp2Scr(int B) const { return SaturateToInt(CeilOf((B - FOriginY) * Scale())); }
  // The device pixels that show those bitmap pixels, clipped to the view.
  TRect BmpToScr(const TRect& Bmp) const;
  // The bitmap pixels the view shows, clipped to the bitmap.
  TRect VisibleBitmapRect() const;
  double OriginX() const { return FOriginX; }
  double OriginY() const { return FOriginY; }

 private:
  double Scale() const { return FZoom / 100.0; }
  static long double FloorOf(long double V);
  static long double CeilOf(long double V);
  void ClampOrigin();
  // The origin's whole pixels while the mapping is a shift.
  void FindShift();
  static int Shifted(int V, long long By) {
    return int(std::clamp<long long>(V + By, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  }

  int FViewWidth = 0;
  int FViewHeight = 0;
  int FBitmapWidth = 0;
  int FBitmapHeight = 0;
  double FZoom = 100;
  double FOriginX = 0;  // the bitmap point at the view's top-left corner
  double FOriginY = 0;
  std::optional<long long> FShiftX = 0, FShiftY = 0;
};
