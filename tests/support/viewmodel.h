// SPDX-License-Identifier: MIT
// The view's zoom and scroll worked out from the program's rules, never read from the view: what
// the random runs hold the view's mapping of every device pixel to.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "vcl/types.h"

// Each wheel notch changes the zoom by 20 % of the current zoom, rounded, at least one point, within
// 1 % .. 10000 %, about the view's centre: the bitmap point there stays there. Scrolling is clamped
// so no background shows beside an image larger than the view; an image smaller than the view
// along an axis sits at its left or top edge. A resize keeps the top-left corner, clamped the same.
class TViewModel {
 public:
  TViewModel(int ABitmapW, int ABitmapH) : BitmapW(ABitmapW), BitmapH(ABitmapH) {}

  long long Zoom() const { return FZoom; }
  friend bool operator==(const TViewModel&, const TViewModel&) = default;
  int ViewW() const { return FViewW; }
  int ViewH() const { return FViewH; }

  void Resize(int W, int H) {
    FViewW = std::max(0, W);
    FViewH = std::max(0, H);
    Clamp();
  }

  // Positive notches zoom out (rolling away from the user).
  void Notches(long long N) {
    for (long long I = 0; I < std::abs(N); ++I) {
      // Whole percent all along: a fifth of an integer is never a half, so rounding has no ties.
      const long long Step = std::max(1LL, (FZoom + 2) / 5);
      const long long To = std::clamp(N > 0 ? FZoom - Step : FZoom + Step, 1LL, 10000LL);
      if (To == FZoom) break;  // at a bound, the rest of a spun wheel changes nothing
      const long double CentreX = FLeft + Span(FViewW) / 2, CentreY = FTop + Span(FViewH) / 2;
      FZoom = To;
      FLeft = CentreX - Span(FViewW) / 2;
      FTop = CentreY - Span(FViewH) / 2;
      FExactX = FExactY = false;
      Clamp();
    }
  }

  // The bitmap column a device column shows is ⌊left + x / scale⌋. Where the exact value lies
  // within rounding of a pixel edge, the pixel on either side is right (the pair holds both),
  // unless no rounding can have happened: at 100 % with the scroll where a clamp put it.
  std::pair<long long, long long> Column(long long X) const { return Cell(FLeft, FExactX, X); }
  std::pair<long long, long long> Row(long long Y) const { return Cell(FTop, FExactY, Y); }

  // The first device column / row that shows bitmap column / row B; for aiming, so no tolerance.
  long double ScreenX(long long B) const { return std::ceil((B - FLeft) * FZoom / 100.0L); }
  long double ScreenY(long long B) const { return std::ceil((B - FTop) * FZoom / 100.0L); }

  // The bitmap pixels the view shows, clipped to the bitmap: every candidate, edges within
  // rounding taken either way.
  std::vector<TRect> VisibleRects() const {
    if (FViewW <= 0 || FViewH <= 0) return {TRect{}};
    const auto L = Column(0), T = Row(0), R = Column(FViewW - 1), B = Row(FViewH - 1);
    std::vector<TRect> Out;
    for (long long Left : {L.first, L.second})
      for (long long Top : {T.first, T.second})
        for (long long Right : {R.first, R.second})
          for (long long Bottom : {B.first, B.second})
            Out.push_back(TRect(int(std::clamp<long long>(Left, 0, BitmapW)), int(std::clamp<long long>(Top, 0, BitmapH)),
                                int(std::clamp<long long>(Right + 1, 0, BitmapW)),
                                int(std::clamp<long long>(Bottom + 1, 0, BitmapH)))
                              .Intersected({0, 0, BitmapW, BitmapH}));
    return Out;
  }

 private:
  long double Span(int View) const { return (long double)View * 100 / FZoom; }

  std::pair<long long, long long> Cell(long double Origin, bool Exact, long long At) const {
    const long double U = Origin + (long double)At * 100 / FZoom;
    // The view works in doubles: its error grows with the value and with each zoom it kept.
    const long double Slack = Exact && FZoom == 100 ? 0 : 1e-9L + std::abs(U) * 1e-12L;
    return {(long long)std::floor(U - Slack), (long long)std::floor(U + Slack)};
  }

  void Clamp() {
    // Exact marks a scroll that a clamp set to a whole pixel.
    const auto Axis = [this](long double& Origin, bool& Exact, int View, int Bitmap) {
      // Exact in integers: the zoomed image is no larger than the view.
      if ((long long)View * 100 >= (long long)Bitmap * FZoom) {
        Origin = 0;
        Exact = true;
      } else if (Origin < 0) {
        Origin = 0;
        Exact = true;
      } else if (Origin > Bitmap - Span(View)) {
        Origin = Bitmap - Span(View);
        Exact = FZoom == 100;
      }
    };
    Axis(FLeft, FExactX, FViewW, BitmapW);
    Axis(FTop, FExactY, FViewH, BitmapH);
  }

  int BitmapW, BitmapH;
  long long FZoom = 100;
  int FViewW = 0, FViewH = 0;
  long double FLeft = 0, FTop = 0;  // the bitmap point at the view's top-left corner
  bool FExactX = true, FExactY = true;
};
