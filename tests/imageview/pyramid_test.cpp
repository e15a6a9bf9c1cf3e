// SPDX-License-Identifier: MIT
// The zoomed-out view against its definition worked out pixel by pixel, and the pyramid behind
// it kept current through every kind of change.
#include "imageview/pyramid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "imageview/boxfilter.h"
#include "imageview/kernels.h"
#include "support/boxreference.h"
#include "support/guardedpixels.h"

namespace {

constexpr TIEPixel Background = 0xFF102030;
constexpr TIEPixel White = 0xFFFFFFFF;
constexpr TIEPixel ProgramBlue = PixelOf(TColor(5847301));  // the program's start-up image

TIEViewTransform MakeView(int ViewW, int ViewH, int BmpW, int BmpH, double Via, double Zoom) {
  TIEViewTransform T;
  T.SetViewSize(ViewW, ViewH);
  T.SetBitmapSize(BmpW, BmpH);
  // Zooming first to another value leaves the origin at a fraction of a pixel.
  T.SetZoom(Via);
  T.SetZoom(Zoom);
  return T;
}

// A bitmap with its pyramid kept current the way the view keeps it: told of every change.
struct TScene : TIEDamageSink {
  TIEBitmap Bitmap;
  TIEStroke Stroke;
  const TIEKernels& Loops;
  TIEPyramid Pyramid;
  TIEBoxFilter Filter;

  TIEShownImage Shown() const { return {Bitmap, &Stroke}; }
  void Damaged(const TRect& R) override { Pyramid.Changed(Shown(), R); }
  TScene(int W, int H, TIEPixel Fill, const TIEKernels& Kernels = ::Kernels())
      : Loops(Kernels), Pyramid(Kernels), Filter(Kernels) {
    Bitmap.DamageSink = this;
    Pyramid.Reset(W, H);
    Stroke.Reset(W, H);
    Bitmap.Allocate(W, H, ie24RGB, double(ColorOf(Fill).Value));
  }
  void Plot(int X, int Y, TIEPixel P) {
    Stroke.Plot(X, Y, P);
    Pyramid.Changed(Shown(), {X, Y, X + 1, Y + 1});
  }
  void Randomize(std::mt19937& Random) {
    for (int Y = 0; Y < Bitmap.Height(); ++Y)
      for (int X = 0; X < Bitmap.Width(); ++X) Bitmap.SetPixel(X, Y, TColor(Random() & 0xFFFFFF));
  }
  // The view's pixels in Scr, through rows wider than the rectangle.
  std::vector<TIEPixel> Render(const TIEViewTransform& T, TRect Scr, TIEPyramid* With = nullptr) {
    const int Pad = 3;
    const std::size_t Stride = std::size_t(Scr.Width() + Pad);
    std::vector<TIEPixel> Rows(Stride * std::size_t(Scr.Height()), 0xDEADBEEF);
    Filter.Render(T, Shown(), With ? *With : Pyramid, Scr,
                  {Rows.data(), std::ptrdiff_t(Stride * sizeof(TIEPixel)), Background});
    std::vector<TIEPixel> Out;
    bool Past = false;
    for (int J = 0; J < Scr.Height(); ++J)
      for (std::size_t I = 0; I < Stride; ++I) {
        const TIEPixel P = Rows[std::size_t(J) * Stride + I];
        if (I < std::size_t(Scr.Width()))
          Out.push_back(P);
        else
          Past = Past || P != 0xDEADBEEF;
      }
    EXPECT_FALSE(Past) << "wrote past the rectangle";
    return Out;
  }
  std::vector<TIEPixel> Render(const TIEViewTransform& T) { return Render(T, {0, 0, T.ViewWidth(), T.ViewHeight()}); }
  // The same view from a pyramid built from nothing.
  std::vector<TIEPixel> RenderFresh(const TIEViewTransform& T) {
    TIEPyramid Fresh(Loops);
    Fresh.Reset(Bitmap.Width(), Bitmap.Height());
    return Render(T, {0, 0, T.ViewWidth(), T.ViewHeight()}, &Fresh);
  }
};

// The zoomed-out view's tests run over every kernel table this processor has.
class ZoomedOutView : public testing::TestWithParam<const TIEKernels*> {
 protected:
  const TIEKernels& Kernels() const { return *GetParam(); }
};
INSTANTIATE_TEST_SUITE_P(Tables, ZoomedOutView, testing::ValuesIn(KernelTables()),
                         [](const testing::TestParamInfo<const TIEKernels*>& Info) {
                           std::string Name = Info.param->Name;
                           for (char& C : Name)
                             if (!std::isalnum(static_cast<unsigned char>(C))) C = '_';
                           return Name;
                         });

std::string Hex(TIEPixel P) {
  std::ostringstream S;
  S << std::hex << P;
  return S.str();
}

// A view smaller than the zoomed image (scrolled to a fraction of a pixel), one larger (image at
// the top-left, background beside it), odd image sizes (half texels at the edges), and the
// program's own zoom steps. At and above 100 % the same definition is nearest-neighbour.
TEST_P(ZoomedOutView, EachPixelIsTheMeanOfTheTexelsItCovers) {
  struct TCase {
    int BmpW, BmpH, ViewW, ViewH;
    double Via;
    std::vector<double> Zooms;
  };
  const std::vector<double> Steps = {99, 80, 64, 51, 50, 41, 33, 26, 25, 21, 17, 14, 12.5, 11, 10};
  const std::vector<double> Low = {9, 7, 6.25, 5, 3, 2, 1.5625, 1.2, 1};
  const TCase Cases[] = {
      {150, 97, 45, 31, 73, Steps}, {131, 67, 90, 70, 100, Steps}, {128, 128, 20, 20, 37, Steps},
      {700, 301, 9, 5, 9.5, Low},   {701, 333, 20, 10, 100, Low},  {37, 29, 50, 40, 61, {100, 150, 800}},
      // Just under 100 %: long runs of single texels, cut at the tile edges, and now and then a
      // pixel two rows high.
      {200, 140, 150, 130, 100, {98, 97, 95, 93}},
  };
  std::mt19937 Random(7);
  for (const TCase& C : Cases) {
    TScene Scene(C.BmpW, C.BmpH, 0xFF000000, Kernels());
    Scene.Randomize(Random);
    // An open stroke shows too; it crosses a band of rows only, so the rows beside it are
    // drawn as rows with no stroke are.
    for (int I = 0; I < 40; ++I)
      Scene.Plot(int(Random() % unsigned(C.BmpW)), C.BmpH / 3 + int(Random() % unsigned(C.BmpH / 6 + 1)), White);
    const TBoxReference Reference(Scene.Bitmap, &Scene.Stroke);
    for (double Zoom : C.Zooms) {
      SCOPED_TRACE(std::to_string(C.BmpW) + "x" + std::to_string(C.BmpH) + " image, " + std::to_string(C.ViewW) + "x" +
                   std::to_string(C.ViewH) + " view, zoom " + std::to_string(C.Via) + " -> " + std::to_string(Zoom));
      const TIEViewTransform T = MakeView(C.ViewW, C.ViewH, C.BmpW, C.BmpH, C.Via, Zoom);
      const std::vector<TIEPixel> Shown = Scene.Render(T);
      for (int Y = 0; Y < C.ViewH; ++Y)
        for (int X = 0; X < C.ViewW; ++X)
          ASSERT_EQ(Hex(Shown[std::size_t(Y * C.ViewW + X)]), Hex(Reference.Screen(T, X, Y, Background)))
              << X << "," << Y;
      // A repaint of part of the view paints that part alike.
      const TRect Part(C.ViewW / 3, 1, C.ViewW - 2, C.ViewH * 2 / 3);
      const std::vector<TIEPixel> Partly = Scene.Render(T, Part);
      for (int Y = Part.Top; Y < Part.Bottom; ++Y)
        for (int X = Part.Left; X < Part.Right; ++X)
          ASSERT_EQ(Hex(Partly[std::size_t((Y - Part.Top) * Part.Width() + X - Part.Left)]),
                    Hex(Shown[std::size_t(Y * C.ViewW + X)]))
              << X << "," << Y;
    }
  }
}

// With whole texels (sizes a multiple of 64), a screen pixel is the mean of a rectangle of image
// pixels, off by no more than each level's rounding, and those rectangles tile the image.
TEST_P(ZoomedOutView, TexelsCoverTheImageOnceAndAverageIt) {
  std::mt19937 Random(11);
  for (double Zoom : {80.0, 51.0, 33.0, 26.0, 14.0, 12.5, 10.0, 5.0, 2.0, 1.0}) {
    SCOPED_TRACE(Zoom);
    constexpr int W = 256, H = 192;
    TScene Scene(W, H, 0xFF000000, Kernels());
    Scene.Randomize(Random);
    const TIEViewTransform T = MakeView(int(W * Zoom / 100) + 3, int(H * Zoom / 100) + 3, W, H, 100, Zoom);
    const std::vector<TIEPixel> Shown = Scene.Render(T);
    std::vector<int> Covered(std::size_t(W) * H, 0);
    for (int Y = 0; Y < T.ViewHeight(); ++Y)
      for (int X = 0; X < T.ViewWidth(); ++X) {
        TBoxReference::TCover C;
        if (!TBoxReference::CoverOf(T, X, Y, C)) continue;
        const int S = 1 << C.Level;
        double Sum[3] = {};
        for (int BY = C.Y0 * S; BY < C.Y1 * S; ++BY)
          for (int BX = C.X0 * S; BX < C.X1 * S; ++BX) {
            for (int Ch = 0; Ch < 3; ++Ch) Sum[Ch] += Channel(Scene.Bitmap.PixelAt(BX, BY), Ch);
            ++Covered[std::size_t(BY) * W + std::size_t(BX)];
          }
        const double N = double((C.X1 - C.X0) * (C.Y1 - C.Y0) * S * S);
        const TIEPixel P = Shown[std::size_t(Y) * std::size_t(T.ViewWidth()) + std::size_t(X)];
        for (int Ch = 0; Ch < 3; ++Ch)
          ASSERT_LE(std::abs(Channel(P, Ch) - Sum[Ch] / N), 0.5 * (C.Level + 1)) << X << "," << Y << " channel " << Ch;
      }
    EXPECT_EQ(std::count(Covered.begin(), Covered.end(), 1), W * H);
  }
}

// A plain image shows its exact colour at every zoom; a white pixel on it changes exactly one
// screen pixel down to 12.5 %, the one that covers it, and nothing stays behind once it is gone.
TEST_P(ZoomedOutView, PlainColoursStayExactAndEverySinglePixelShows) {
  struct TCase {
    TIEPixel Plain;
    int W, H, ViewW, ViewH;
    double Via;
  };
  for (const TCase& C : {TCase{ProgramBlue, 40, 30, 30, 20, 100}, TCase{0xFF000000, 29, 31, 25, 17, 47},
                         TCase{0xFF808080, 34, 22, 60, 60, 100}})
    for (double Zoom : {99.0, 64.0, 51.0, 50.0, 33.0, 26.0, 25.0, 17.0, 13.0, 12.5}) {
      SCOPED_TRACE(Hex(C.Plain) + " at " + std::to_string(Zoom));
      TScene Scene(C.W, C.H, C.Plain, Kernels());
      const TIEViewTransform T = MakeView(C.ViewW, C.ViewH, C.W, C.H, C.Via, Zoom);
      const std::vector<TIEPixel> Plain = Scene.Render(T);
      for (TIEPixel P : Plain) ASSERT_TRUE(P == C.Plain || P == Background) << Hex(P);
      ASSERT_NE(std::count(Plain.begin(), Plain.end(), C.Plain), 0);
      // The screen pixel that covers each image pixel the view shows.
      std::vector<int> Cover(std::size_t(C.W) * std::size_t(C.H), -1);
      for (int SY = 0; SY < T.ViewHeight(); ++SY)
        for (int SX = 0; SX < T.ViewWidth(); ++SX) {
          TBoxReference::TCover Texels;
          if (!TBoxReference::CoverOf(T, SX, SY, Texels)) continue;
          const int S = 1 << Texels.Level;
          for (int Y = Texels.Y0 * S; Y < std::min(C.H, Texels.Y1 * S); ++Y)
            for (int X = Texels.X0 * S; X < std::min(C.W, Texels.X1 * S); ++X)
              Cover[std::size_t(Y) * std::size_t(C.W) + std::size_t(X)] = SY * T.ViewWidth() + SX;
        }
      for (int Y = 0; Y < C.H; ++Y)
        for (int X = 0; X < C.W; ++X) {
          const int Where = Cover[std::size_t(Y) * std::size_t(C.W) + std::size_t(X)];
          Scene.Bitmap.SetPixel(X, Y, ColorOf(White));
          const std::vector<TIEPixel> Marked = Scene.Render(T);
          for (std::size_t I = 0; I < Marked.size(); ++I)
            ASSERT_EQ(Marked[I] != Plain[I], int(I) == Where)
                << "white at " << X << "," << Y << ", screen pixel " << I % std::size_t(T.ViewWidth()) << ","
                << I / std::size_t(T.ViewWidth());
          Scene.Bitmap.SetPixel(X, Y, ColorOf(C.Plain));
          ASSERT_EQ(Scene.Render(T), Plain) << "after the white at " << X << "," << Y << " was painted over";
        }
    }
}

TEST_P(ZoomedOutView, AnOpenStrokeLooksAsItWillMerged) {
  std::mt19937 Random(3);
  for (double Zoom : {80.0, 51.0, 26.0, 12.5, 10.0, 3.0}) {
    SCOPED_TRACE(Zoom);
    TScene Scene(300, 200, ProgramBlue, Kernels());
    const TIEViewTransform T = MakeView(120, 90, 300, 200, 100, Zoom);
    Scene.Render(T);  // the levels exist, so the stroke's pixels are carried up as they come
    for (int I = 0; I < 300; ++I) Scene.Plot(int(Random() % 300), int(Random() % 200), White);
    const std::vector<TIEPixel> Open = Scene.Render(T);
    Scene.Stroke.MergeInto(Scene.Bitmap);
    EXPECT_EQ(Open, Scene.Render(T));
    EXPECT_EQ(Open, Scene.RenderFresh(T));
  }
}

// Random changes of every kind (single pixels, small and large strokes, fills, undo's restore,
// a dropped stroke) between repaints at random zooms: the pyramid kept current shows exactly
// what one built from nothing shows.
TEST_P(ZoomedOutView, KeptCurrentThroughEveryKindOfChange) {
  std::mt19937 Random(5);
  constexpr int W = 333, H = 250;
  TScene Scene(W, H, ProgramBlue, Kernels());
  TIEBitmapSnapshot Saved = Scene.Bitmap.Snapshot();
  const double Zooms[] = {90, 51, 33, 26, 17, 12.5, 9, 4, 1};
  const auto Any = [&](int N) { return int(Random() % unsigned(N)); };
  for (int Step = 0; Step < 300; ++Step) {
    const int Kind = Any(8);
    std::ostringstream What;
    if (Kind == 0) {
      const int X = Any(W), Y = Any(H);
      Scene.Bitmap.SetPixel(X, Y, TColor(Random() & 0xFFFFFF));
      What << "pixel at " << X << "," << Y;
    } else if (Kind == 1) {
      // A stroke's dabs, each told as it is plotted, then merged.
      const int X = Any(W), Y = Any(H), N = 1 + Any(400);
      for (int I = 0; I < N; ++I) Scene.Plot(std::min(W - 1, X + I), std::min(H - 1, Y + I / 7), White);
      What << N << " stroke pixels from " << X << "," << Y;
      if (Any(2)) {
        Scene.Stroke.MergeInto(Scene.Bitmap);
        What << ", merged";
      }
    } else if (Kind == 2) {
      Scene.Bitmap.Fill(Random() & 0xFFFFFF);
      What << "fill";
    } else if (Kind == 3) {
      Saved = Scene.Bitmap.Snapshot();
      What << "snapshot";
    } else if (Kind == 4) {
      Scene.Bitmap.Restore(Saved);
      What << "restore";
    } else if (Kind == 5) {
      const TRect Dropped = Scene.Stroke.Bounds();
      Scene.Stroke.Reset(W, H);
      Scene.Pyramid.Changed(Scene.Shown(), Dropped);
      What << "stroke dropped";
    } else {
      // A small block, as one dab of a larger brush: one change.
      const int X = Any(W - 5), Y = Any(H - 5);
      const TColor Colour(Random() & 0xFFFFFF);
      TIEDamageSink* const Report = std::exchange(Scene.Bitmap.DamageSink, nullptr);
      for (int DY = 0; DY < 5; ++DY)
        for (int DX = 0; DX < 5; ++DX) Scene.Bitmap.SetPixel(X + DX, Y + DY, Colour);
      Scene.Bitmap.DamageSink = Report;
      Scene.Bitmap.Changed({X, Y, X + 5, Y + 5});
      What << "block at " << X << "," << Y;
    }
    const double Zoom = Zooms[Any(int(std::size(Zooms)))];
    const TIEViewTransform T = MakeView(40 + Any(300), 30 + Any(200), W, H, 100, Zoom);
    ASSERT_EQ(Scene.Render(T), Scene.RenderFresh(T)) << "step " << Step << ": " << What.str() << ", then zoom " << Zoom;
  }
}

// One filter asked again for the same rectangle at the same zoom, after the view scrolled or
// with another image in it, draws what a filter new to them draws.
TEST_P(ZoomedOutView, AFilterAskedAgainDrawsTheViewAsItIsNow) {
  const auto Fresh = [&](int W, int H) {
    auto Scene = std::make_unique<TScene>(W, H, 0xFF000000, Kernels());
    std::mt19937 Random{std::uint32_t(W)};
    Scene->Randomize(Random);
    return Scene;
  };
  auto Kept = Fresh(333, 250);
  for (double Zoom : {51.0, 26.0, 12.5})
    // Reached from other zooms, the origin keeps other fractions of a pixel.
    for (double Via : {100.0, 77.0, 3.0}) {
      const TIEViewTransform T = MakeView(120, 90, 333, 250, Via, Zoom);
      ASSERT_EQ(Kept->Render(T), Fresh(333, 250)->Render(T)) << Zoom << " % from " << Via << " %";
    }
  // Views larger than the images: each image at the top-left.
  Kept->Render(MakeView(400, 300, 333, 250, 100, 51));
  Kept->Bitmap.Allocate(300, 200, ie24RGB, double(ColorOf(0xFF000000).Value));
  Kept->Stroke.Reset(300, 200);
  std::mt19937 Random(300);
  Kept->Randomize(Random);
  const TIEViewTransform T = MakeView(400, 300, 300, 200, 100, 51);
  EXPECT_EQ(Kept->Render(T), Fresh(300, 200)->Render(T)) << "another image";
}

// Each table's row loops against per-channel means: runs of one texel a pixel and of two, of
// every length around the registers' width, one after another as a zoom lays them, over one row
// or two; and a row zoomed in. The rows end where the process may not read, so a loop that reads
// past them fails here.
TEST_P(ZoomedOutView, RowLoopsTakeTheMeansAcross) {
  std::mt19937 Random(13);
  const auto Fill = [&](TGuardedPixels& Row) {
    for (std::size_t I = 0; I < Row.size(); ++I) Row[I] = 0xFF000000u | (Random() & 0xFFFFFF);
  };
  for (bool Two : {false, true})
    for (int Count = 0; Count <= 40; ++Count)
      for (int Step : {1, 2}) {
        SCOPED_TRACE(std::to_string(Count) + " pixels of " + std::to_string(Step) + (Two ? ", two rows" : ", one row"));
        // A run of Count between two short runs of the other step, the texels started one in,
        // so the loads are not aligned, then Count pixels picked anywhere; the rows end at the
        // last texel.
        const int Other = 3 - Step;
        const std::vector<TIEBoxRun> Runs = {{0, 3, Other, 1}, {3, Count, Step, std::uint32_t(1 + 3 * Other)},
                                             {3 + Count, 2, Other, std::uint32_t(1 + 3 * Other + Count * Step)},
                                             {5 + Count, Count, 0, 0}};
        const std::size_t Texels = std::size_t(1 + 5 * Other + Count * Step), Pixels = std::size_t(5 + 2 * Count);
        std::vector<TIEPick> Picks;
        Picks.resize(std::size_t(Count));
        for (TIEPick& P : Picks) {
          P.A = std::uint32_t(Random() % Texels);
          P.B = std::min(P.A + std::uint32_t(Random() % 2), std::uint32_t(Texels - 1));
        }
        TGuardedPixels Up(Texels), Down(Texels);
        Fill(Up);
        Fill(Down);
        const TIEPixel* U = Up.data();
        const TIEPixel* L = Two ? Down.data() : U;
        std::vector<TIEPixel> Out(Pixels + 1, 0);
        Kernels().MeanOfRuns({U, L, Picks.data()}, Runs.data(), int(Runs.size()), Out.data());
        EXPECT_EQ(Out.back(), 0u) << "wrote past the row";
        for (const TIEBoxRun& R : Runs)
          for (int I = 0; I < R.Count; ++I) {
            const TIEPick At = R.Step ? TIEPick{R.Texel + std::uint32_t(R.Step * I), R.Texel + std::uint32_t(R.Step * I + R.Step - 1)}
                                      : Picks[std::size_t(I)];
            const std::size_t A = At.A, B = At.B;
            const TIEPixel Want = Two ? ChannelMean({U[A], U[B], L[A], L[B]}) : ChannelMean({U[A], U[B]});
            ASSERT_EQ(Hex(Out[std::size_t(R.Column + I)]), Hex(Want)) << "pixel " << R.Column + I;
          }
      }
  // Columns picked anywhere in a row, as a zoom in shows them.
  for (int Count = 0; Count <= 40; ++Count) {
    TGuardedPixels Row(std::size_t(Count) + 1);
    Fill(Row);
    std::vector<int> Columns(std::size_t(Count) + 0);
    for (int& C : Columns) C = int(Random() % unsigned(Count + 1));
    std::vector<TIEPixel> Out(std::size_t(Count) + 1, 0);
    Kernels().Magnify(Row.data(), Columns.data(), Count, Out.data());
    EXPECT_EQ(Out.back(), 0u) << "wrote past the row";
    for (int I = 0; I < Count; ++I) ASSERT_EQ(Hex(Out[std::size_t(I)]), Hex(Row[std::size_t(Columns[std::size_t(I)])])) << I;
  }
}

// The definition as the product runs it, for covers no row loop takes (three texels and more
// each way) as for those they do, at the image and above it, with the open stroke.
TEST(ZoomedOutDefinition, EachPixelIsTheMeanOfTheTexelsItCovers) {
  std::mt19937 Random(23);
  TScene Scene(150, 90, 0xFF000000);
  Scene.Randomize(Random);
  for (int Y = 10; Y < 40; ++Y) Scene.Plot(Y + 5, Y, White);
  const TBoxReference Reference(Scene.Bitmap, &Scene.Stroke);
  std::vector<std::vector<TIEPixel>> Composed(90, std::vector<TIEPixel>(150));
  for (int Y = 0; Y < 90; ++Y) Scene.Shown().ReadRow(Y, 0, 150, Composed[std::size_t(Y)].data());
  for (int Level = 0; Level <= 2; ++Level) {
    const int W = Scene.Pyramid.Width(Level), H = Scene.Pyramid.Height(Level);
    if (Level > 0) Scene.Pyramid.Prepare(Scene.Shown(), Level, Scene.Bitmap.Bounds());
    for (int Round = 0; Round < 20; ++Round) {
      const int Y0 = int(Random() % unsigned(H - 4)), Y1 = Y0 + 1 + int(Random() % 4);
      std::vector<const TIEPixel*> Rows;
      for (int Y = Y0; Y < Y1; ++Y)
        Rows.push_back(Level ? Scene.Pyramid.Row(Level, Y) : Composed[std::size_t(Y)].data());
      const int X0 = int(Random() % unsigned(W - 4));
      const TIEBoxSpan Across{X0, std::min(W, X0 + 1 + int(Random() % 4))};
      ASSERT_EQ(Hex(BoxMean(Rows.data(), Y1 - Y0, Across)), Hex(Reference.Mean(Level, Across.Begin, Across.End, Y0, Y1)))
          << "level " << Level << ", texels " << Across.Begin << ".." << Across.End << " x " << Y0 << ".." << Y1;
    }
  }
}

// Each table's fill: every pixel asked for, from any alignment, and none beside them.
TEST_P(ZoomedOutView, FillWritesExactlyThePixelsAskedFor) {
  std::vector<TIEPixel> Line(200);
  for (int From = 0; From < 9; ++From)
    for (int Count : {0, 1, 7, 8, 31, 32, 33, 64, 100, 150}) {
      std::fill(Line.begin(), Line.end(), 0u);
      Kernels().Fill(Line.data() + From, Count, White);
      for (int I = 0; I < int(Line.size()); ++I)
        ASSERT_EQ(Line[std::size_t(I)], I >= From && I < From + Count ? White : 0u)
            << Count << " from " << From << ", pixel " << I;
    }
}

// Levels are made only when a zoom needs them, and all of them together take no more than a
// third of the bitmap's own pixel storage.
TEST(Pyramid, LevelsOnDemandWithinAThirdOfTheBitmap) {
  struct TCase {
    int W, H;
  };
  for (const TCase& C :
       {TCase{1, 1}, TCase{3, 1}, TCase{65, 65}, TCase{1920, 1080}, TCase{7680, 4320}, TCase{4097, 2}}) {
    SCOPED_TRACE(std::to_string(C.W) + "x" + std::to_string(C.H));
    TIEBitmap Bitmap;
    Bitmap.Allocate(C.W, C.H, ie24RGB, 0);
    TIEPyramid Pyramid;
    Pyramid.Reset(C.W, C.H);
    for (double Zoom : {100.0, 99.0, 51.0}) {
      Pyramid.Prepare({Bitmap, nullptr}, TIEPyramid::LevelFor(Zoom), Bitmap.Bounds());
      EXPECT_EQ(Pyramid.Bytes(), 0u) << Zoom;
    }
    Pyramid.Prepare({Bitmap, nullptr}, TIEPyramid::LevelFor(26), {});
    EXPECT_EQ(Pyramid.Levels(), 1);
    Pyramid.Prepare({Bitmap, nullptr}, TIEPyramid::LevelFor(1), {});
    EXPECT_EQ(Pyramid.Levels(), TIEPyramid::MaxLevel);
    const std::size_t Storage =
        std::size_t(Bitmap.TilesAcross()) * std::size_t(Bitmap.TilesDown()) * TileSize * TileSize * sizeof(TIEPixel);
    EXPECT_LE(Pyramid.Bytes() * 3, Storage);
  }
  // The program's image: a third of its very pixels.
  TIEPyramid Pyramid;
  Pyramid.Reset(1920, 1080);
  TIEBitmap Bitmap;
  Pyramid.Prepare({Bitmap, nullptr}, TIEPyramid::MaxLevel, {});
  EXPECT_LE(Pyramid.Bytes() * 3, std::size_t(1920) * 1080 * sizeof(TIEPixel));
}

TEST(Pyramid, LevelForZoom) {
  struct TCase {
    double Zoom;
    int Level;
  };
  for (const TCase& C : {TCase{100, 0}, TCase{51, 0}, TCase{50, 1}, TCase{26, 1}, TCase{25, 2}, TCase{12.5, 3},
                         TCase{12.4, 3}, TCase{10, 3}, TCase{6.25, 4}, TCase{3.125, 5}, TCase{1.5625, 6}, TCase{1, 6}})
    EXPECT_EQ(TIEPyramid::LevelFor(C.Zoom), C.Level) << C.Zoom;
}

}  // namespace
