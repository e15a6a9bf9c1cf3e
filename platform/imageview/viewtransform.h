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
    return FShiftX ? Shifted(X, *FShiftX) : FloorToInt(FOriginX + X / Scale());
  }
  int YScr2Bmp(int Y) const {
    return FShiftY ? Shifted(Y, *FShiftY) : FloorToInt(FOriginY + Y / Scale());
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
  // SaturateToInt(std::floor(V)) for a double, without the extended-precision unit: a zoomed-out
  // repaint asks for every column and row it shows, and its control-word changes cost more than
  // the filter's work at 10 %.
  static int FloorToInt(double V) {
    if (!(V == V)) return 0;
    if (V >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (V < double(std::numeric_limits<int>::min()) + 1) return std::numeric_limits<int>::min();
    const int Towards0 = int(V);
    return Towards0 > V ? Towards0 - 1 : Towards0;
  }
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
