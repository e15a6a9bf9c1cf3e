// SPDX-License-Identifier: MIT
#include "imageview/viewtransform.h"

#include <algorithm>
#include <cmath>

long double TIEViewTransform::CeilOf(long double V) { return std::ceil(V); }

void TIEViewTransform::SetViewSize(int Width, int Height) {
  FViewWidth = std::max(0, Width);
  FViewHeight = std::max(0, Height);
  ClampOrigin();
}

void TIEViewTransform::SetBitmapSize(int Width, int Height) {
  FBitmapWidth = std::max(0, Width);
  FBitmapHeight = std::max(0, Height);
  ClampOrigin();
}

void TIEViewTransform::SetZoom(double Percent) {
  if (!std::isfinite(Percent)) return;
  const double NewZoom = std::clamp(Percent, MinZoom, MaxZoom);
  const double CentreX = FOriginX + FViewWidth / 2.0 / Scale();
  const double CentreY = FOriginY + FViewHeight / 2.0 / Scale();
  FZoom = NewZoom;
  FOriginX = CentreX - FViewWidth / 2.0 / Scale();
  FOriginY = CentreY - FViewHeight / 2.0 / Scale();
  ClampOrigin();
}

void TIEViewTransform::ZoomSteps(int Steps, int Percent) {
  // Widened: -INT_MIN does not fit an int.
  const long long Count = Steps < 0 ? -(long long)Steps : Steps;
  for (long long I = 0; I < Count; ++I) {
    const double Delta = std::max(1.0, std::round(FZoom * Percent / 100.0));
    // Each step about the centre with its own clamp, so notches that come in one event zoom as
    // the same notches one event each would.
    SetZoom(std::clamp(Steps > 0 ? FZoom + Delta : FZoom - Delta, MinZoom, MaxZoom));
    if (FZoom == MinZoom || FZoom == MaxZoom) break;  // a spun wheel sends millions of notches
  }
}

// A zoomed image at least as large as the view never shows background beside it; a smaller
// one sits at the view's left or top edge, as the image does at start-up.
void TIEViewTransform::ClampOrigin() {
  const auto Clamp = [this](double Origin, int Bitmap, int View) {
    const double Shown = View / Scale();
    return Shown >= Bitmap ? 0.0 : std::clamp(Origin, 0.0, Bitmap - Shown);
  };
  FOriginX = Clamp(FOriginX, FBitmapWidth, FViewWidth);
  FOriginY = Clamp(FOriginY, FBitmapHeight, FViewHeight);
  FindShift();
}

void TIEViewTransform::FindShift() {
  // Below 2^52 the origin plus any int is exact in a double, so the shift gives what the general
  // mapping gives.
  const auto Whole = [this](double Origin) -> std::optional<long long> {
    if (FZoom != 100 || Origin != std::floor(Origin) || !(std::abs(Origin) < 0x1p52)) return std::nullopt;
    return (long long)Origin;
  };
  FShiftX = Whole(FOriginX);
  FShiftY = Whole(FOriginY);
}

TRect TIEViewTransform::BmpToScr(const TRect& Bmp) const {
  if (Bmp.IsEmpty()) return {};
  // At 100 % with the origin on a whole pixel (the start-up view, and any view scrolled by whole
  // pixels) the mapping is a shift, exact, with no rounding to cover: a drag maps several
  // rectangles a move, and a pixel around a dab's 3 x 3 would nearly treble its repaint.
  if (FShiftX && FShiftY) {
    const long long OX = -*FShiftX, OY = -*FShiftY;
    return TRect(Shifted(Bmp.Left, OX), Shifted(Bmp.Top, OY), Shifted(Bmp.Right, OX), Shifted(Bmp.Bottom, OY))
        .Intersected({0, 0, FViewWidth, FViewHeight});
  }
  // One pixel more on each side covers rounding at fractional zooms.
  // Saturated: an edge already at the end of int must not wrap round to the other end.
  const auto Grow = [](int V, int By) { return SaturateToInt((long double)V + By); };
  const TRect Scr(Grow(XBmp2Scr(Bmp.Left), -1), Grow(YBmp2Scr(Bmp.Top), -1), Grow(XBmp2Scr(Bmp.Right), 1),
                  Grow(YBmp2Scr(Bmp.Bottom), 1));
  return Scr.Intersected({0, 0, FViewWidth, FViewHeight});
}

TRect TIEViewTransform::VisibleBitmapRect() const {
  if (FViewWidth <= 0 || FViewHeight <= 0) return {};
  const auto After = [](int B) { return SaturateToInt((long double)B + 1); };
  const TRect Shown(XScr2Bmp(0), YScr2Bmp(0), After(XScr2Bmp(FViewWidth - 1)), After(YScr2Bmp(FViewHeight - 1)));
  return Shown.Intersected({0, 0, FBitmapWidth, FBitmapHeight});
}
