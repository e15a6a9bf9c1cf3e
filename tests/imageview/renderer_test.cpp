// SPDX-License-Identifier: MIT
// The renderer against the plainest possible one: every device pixel looked up on its own, or
// zoomed out, averaged from its definition.
#include "imageview/renderer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "imageview/kernels.h"
#include "support/boxreference.h"

namespace {

constexpr TIEPixel Background = 0xFF252525;
constexpr TIEPixel Guard = 0xDEADBEEF;  // around the target rectangle; must survive
constexpr int BmpW = 150, BmpH = 100;   // partial tiles at the right and bottom

// Every bitmap pixel different, so a wrong column or row shows.
TColor PatternAt(int X, int Y) { return TColor(std::uint32_t(X * 2654435761u ^ Y * 40503u) & 0xFFFFFF); }

struct TView {
  int Width, Height;
  double Zoom;  // applied in turn, each keeping the view's centre: this is how the view scrolls
};

struct TCase {
  const char* Name;
  std::vector<TView> Steps;
  TRect Scr;
  bool Stroke;
};

TIEViewTransform TransformOf(const TCase& C) {
  TIEViewTransform T;
  T.SetBitmapSize(BmpW, BmpH);
  for (const TView& V : C.Steps) {
    T.SetViewSize(V.Width, V.Height);
    T.SetZoom(V.Zoom);
  }
  return T;
}

class RendererTest : public testing::Test {
 protected:
  void SetUp() override {
    Bitmap.Allocate(BmpW, BmpH, ie24RGB, -1);
    for (int Y = 0; Y < BmpH; ++Y)
      for (int X = 0; X < BmpW; ++X) Bitmap.SetPixel(X, Y, PatternAt(X, Y));
    Stroke.Reset(BmpW, BmpH);
  }
  // A diagonal band and a row across the whole bitmap, over several tiles.
  void OpenStroke() {
    for (int Y = 20; Y < 80; ++Y)
      for (int X = Y; X < Y + 30; ++X) Stroke.Plot(X, Y, 0xFF00FF00u | TIEPixel(X));
    for (int X = 0; X < BmpW; ++X) Stroke.Plot(X, 90, 0xFFFF0000u);
  }

  TIEPixel Reference(const TIEViewTransform& T, int X, int Y) const {
    if (T.Zoom() < 100) return Zoomed->Screen(T, X, Y, Background);
    const int BX = T.XScr2Bmp(X), BY = T.YScr2Bmp(Y);
    if (!Bitmap.Bounds().Contains(BX, BY)) return Background;
    TIEPixel P = Bitmap.PixelAt(BX, BY);
    Stroke.OverlayRow(BY, BX, BX + 1, &P);
    return P;
  }

  // Renders into a larger buffer with a margin of guard pixels and compares each pixel.
  void Check(TIERenderer& Renderer, const TCase& C) {
    const TIEViewTransform T = TransformOf(C);
    constexpr int Margin = 3;
    const int Stride = C.Scr.Width() + 2 * Margin;
    std::vector<TIEPixel> Buffer(std::size_t(Stride) * std::size_t(C.Scr.Height() + 2 * Margin), Guard);
    // A pyramid from nothing: keeping one current is the pyramid's own tests' business.
    TIEPyramid Pyramid;
    Pyramid.Reset(BmpW, BmpH);
    if (T.Zoom() < 100) Zoomed.emplace(Bitmap, &Stroke);
    Renderer.Render(T, {Bitmap, &Stroke}, Pyramid, C.Scr,
                    {Buffer.data() + Margin * Stride + Margin, std::ptrdiff_t(Stride) * std::ptrdiff_t(sizeof(TIEPixel)),
                     Background});
    int Wrong = 0;
    for (int J = -Margin; J < C.Scr.Height() + Margin; ++J)
      for (int I = -Margin; I < C.Scr.Width() + Margin; ++I) {
        const bool Inside = I >= 0 && J >= 0 && I < C.Scr.Width() && J < C.Scr.Height();
        const TIEPixel Want = Inside ? Reference(T, C.Scr.Left + I, C.Scr.Top + J) : Guard;
        const TIEPixel Got = Buffer[std::size_t(J + Margin) * std::size_t(Stride) + std::size_t(I + Margin)];
        if (Got != Want && ++Wrong <= 5)
          ADD_FAILURE() << "device " << C.Scr.Left + I << "," << C.Scr.Top + J << (Inside ? "" : " (outside)")
                        << ": got " << std::hex << Got << ", want " << Want << std::dec;
      }
    EXPECT_EQ(Wrong, 0);
  }

  TIEBitmap Bitmap;
  TIEStroke Stroke;
  std::optional<TBoxReference> Zoomed;
};

// One renderer of each kernel table for every case, so scratch left from one rectangle must not leak into the next.
TEST_F(RendererTest, EveryZoomPathMatchesThePixelByPixelView) {
  const TCase Cases[] = {
      {"100 %, the whole view", {{200, 120, 100}}, {0, 0, 200, 120}, false},
      {"100 %, with the stroke", {{200, 120, 100}}, {0, 0, 200, 120}, true},
      {"100 %, a small rectangle inside", {{200, 120, 100}}, {60, 10, 75, 95}, true},
      {"100 %, scrolled by half pixels", {{40, 30, 100}, {40, 30, 400}, {40, 30, 100}, {100, 80, 100}},
       {0, 0, 100, 80}, true},
      {"100 %, only background", {{200, 120, 100}}, {160, 0, 200, 120}, false},
      {"100 %, one column of background each side", {{200, 120, 100}}, {-1, 0, 151, 120}, true},
      {"zoomed in 400 %", {{200, 120, 400}}, {0, 0, 200, 120}, false},
      {"zoomed in 400 %, with the stroke", {{200, 120, 400}}, {0, 0, 200, 120}, true},
      {"zoomed in 250 %, fractional", {{200, 120, 250}}, {3, 1, 197, 119}, true},
      {"zoomed in 333 %, one column", {{200, 120, 333}}, {77, 0, 78, 120}, true},
      {"zoomed in 101 %, a few columns one to one", {{200, 120, 101}}, {10, 10, 60, 40}, true},
      {"zoomed in, at the image's edge", {{200, 120, 100}, {200, 120, 1000}}, {0, 0, 200, 120}, true},
      {"zoomed out 50 %", {{200, 120, 50}}, {0, 0, 200, 120}, false},
      {"zoomed out 50 %, with the stroke", {{200, 120, 50}}, {0, 0, 200, 120}, true},
      {"zoomed out 33 %", {{200, 120, 33}}, {0, 0, 200, 120}, true},
      {"zoomed out 70 %, across tiles", {{200, 120, 70}}, {20, 5, 130, 90}, false},
      {"zoomed out 1 %", {{200, 120, 1}}, {0, 0, 200, 120}, true},
      {"zoomed out 99 %", {{200, 120, 99}}, {0, 0, 200, 120}, true},
  };
  for (const TIEKernels* Kernels : KernelTables()) {
    SCOPED_TRACE(std::string("kernels ") + Kernels->Name);
    TIERenderer Renderer(*Kernels);
    for (int Round = 0; Round < 2; ++Round) {
      // The second round over a bitmap changed in between: tiles cached from the first are gone.
      if (Round == 1)
        for (int X = 0; X < BmpW; X += 7) Bitmap.SetPixel(X, X % BmpH, clWhite);
      for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Name) + (Round ? ", again" : ""));
        Stroke.Reset(BmpW, BmpH);
        if (C.Stroke) OpenStroke();
        Check(Renderer, C);
      }
    }
  }
}

}  // namespace
