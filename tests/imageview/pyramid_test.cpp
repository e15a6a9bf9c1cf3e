// SPDX-License-Identifier: MIT
// The zoomed-out view against its definition worked out pixel by pixel, and the pyramid behind
// it kept current through every kind of change.
#include "imageview/pyramid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "imageview/boxkernels.h"
#include "imageview/kernels.h"
#include "imageview/zoomedout.h"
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
  TIEPyramid Pyramid;
  TIEBoxFilter Filter;

  void Damaged(const TRect& R) override { Pyramid.Changed(Bitmap, &Stroke, R); }
  TScene(int W, int H, TIEPixel Fill, const TIEKernels& Kernels = ::Kernels()) : Filter(Kernels) {
    Bitmap.DamageSink = this;
    Pyramid.Reset(W, H);
    Stroke.Reset(W, H);
    Bitmap.Allocate(W, H, ie24RGB, double(ColorOf(Fill).Value));
  }
  void Plot(int X, int Y, TIEPixel P) {
    Stroke.Plot(X, Y, P);
    Pyramid.Changed(Bitmap, &Stroke, {X, Y, X + 1, Y + 1});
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
    Filter.Render(T, With ? *With : Pyramid, Bitmap, &Stroke, Scr, Rows.data(),
                  std::ptrdiff_t(Stride * sizeof(TIEPixel)), Background);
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
    TIEPyramid Fresh;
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
      Scene.Pyramid.Changed(Scene.Bitmap, &Scene.Stroke, Dropped);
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

// Each table's row loops against per-channel means, at every length around the registers' width
// and one row or two: texels side by side, one by one, picked anywhere, and in planned blocks.
// The rows end where the process may not read, so a loop that reads past them fails here.
TEST_P(ZoomedOutView, RowLoopsTakeTheMeansAcross) {
  std::mt19937 Random(13);
  const auto Fill = [&](TGuardedPixels& Row) {
    for (std::size_t I = 0; I < Row.size(); ++I) Row[I] = 0xFF000000u | (Random() & 0xFFFFFF);
  };
  for (bool Two : {false, true})
    for (std::size_t Count = 0; Count <= 40; ++Count) {
      SCOPED_TRACE(std::to_string(Count) + (Two ? " pixels, two rows" : " pixels, one row"));
      // Rows of just the texels read, started a texel in, so the loads are not aligned.
      TGuardedPixels PairsUp(2 * Count + 1), PairsDown(2 * Count + 1);
      Fill(PairsUp);
      Fill(PairsDown);
      const TIEPixel* U = PairsUp.data() + 1;
      const TIEPixel* Below = Two ? PairsDown.data() + 1 : nullptr;
      std::vector<TIEPixel> Pairs(Count + 1, 0), Singles(Count + 1, 0);
      Kernels().MeanOfPairs(U, Below, Count, Pairs.data());
      // Singles read Count texels: the last Count of the rows.
      Kernels().MeanOfSingles(U + Count, Below ? Below + Count : nullptr, Count, Singles.data());
      EXPECT_EQ(Pairs[Count], 0u) << "wrote past the row";
      EXPECT_EQ(Singles[Count], 0u) << "wrote past the row";
      // Picks anywhere in the rows, counted from Skip, as the columns of a zoom take them.
      constexpr std::uint32_t Skip = 5;
      std::vector<TIEPick> Picks(Count);
      for (TIEPick& P : Picks) {
        P.A = Skip + std::uint32_t(Random() % (2 * Count));
        P.B = std::min(P.A + std::uint32_t(Random() % 2), Skip + std::uint32_t(2 * Count) - 1);
      }
      std::vector<TIEPixel> Picked(Count + 1, 0);
      Kernels().MeanOfPicks(U, Below, Picks.data(), Skip, Count, Picked.data());
      EXPECT_EQ(Picked[Count], 0u) << "wrote past the row";
      for (std::size_t I = 0; I < Count; ++I) {
        const TIEPixel WantPair = Two ? ChannelMean({U[2 * I], U[2 * I + 1], Below[2 * I], Below[2 * I + 1]})
                                      : ChannelMean({U[2 * I], U[2 * I + 1]});
        const std::size_t S = Count + I;
        const TIEPixel WantSingle = Two ? ChannelMean({U[S], Below[S]}) : U[S];
        ASSERT_EQ(Hex(Pairs[I]), Hex(WantPair)) << I;
        ASSERT_EQ(Hex(Singles[I]), Hex(WantSingle)) << I;
        const std::uint32_t A = Picks[I].A - Skip, B = Picks[I].B - Skip;
        const TIEPixel WantPicked = Two ? ChannelMean({U[A], U[B], Below[A], Below[B]}) : ChannelMean({U[A], U[B]});
        ASSERT_EQ(Hex(Picked[I]), Hex(WantPicked)) << I;
      }
      // Picks as a zoom gives them, one or two texels a column, each column starting where the
      // one before ended, planned into blocks of sixteen texels. The row ends a texel or two
      // past the last column, or at it, where the last block has to start early.
      std::vector<TIEPick> Run(Count);
      for (std::uint32_t I = 0, At = Random() % 3; I < Count; ++I) {
        Run[I].A = At;
        Run[I].B = At + Random() % 2;
        At = Run[I].B + 1;
      }
      const std::uint32_t Length = Count ? Run.back().B + 1 + Random() % 3 : 0;
      std::vector<TIEBlock> Blocks;
      ASSERT_EQ(PlanBlocks(Run.data(), Count, Length, Blocks), Count >= WideRun && Length >= 16);
      if (Blocks.empty()) continue;
      for (const TIEBlock& Block : Blocks) ASSERT_LE(Block.Base + 16, Length) << "a block reads past the row";
      TGuardedPixels BlockUp(Length), BlockDown(Length);
      Fill(BlockUp);
      Fill(BlockDown);
      std::vector<TIEPixel> Blocked(Count + 1, 0);
      Kernels().MeanOfBlocks(BlockUp.data(), Two ? BlockDown.data() : nullptr, Blocks.data(), Count, Blocked.data());
      EXPECT_EQ(Blocked[Count], 0u) << "wrote past the row";
      for (std::size_t I = 0; I < Count; ++I) {
        const TIEPixel *BU = BlockUp.data(), *BL = BlockDown.data();
        const std::uint32_t A = Run[I].A, B = Run[I].B;
        ASSERT_EQ(Hex(Blocked[I]), Hex(Two ? ChannelMean({BU[A], BU[B], BL[A], BL[B]}) : ChannelMean({BU[A], BU[B]})))
            << I;
      }
    }
}

// The definition as the product runs it, for covers no zoom's plan takes (three texels and
// more each way) as for those it does, at the image and above it, with the open stroke.
TEST(ZoomedOutPlain, EachPixelIsTheMeanOfTheTexelsItCovers) {
  std::mt19937 Random(23);
  TScene Scene(150, 90, 0xFF000000);
  Scene.Randomize(Random);
  for (int Y = 10; Y < 40; ++Y) Scene.Plot(Y + 5, Y, White);
  const TBoxReference Reference(Scene.Bitmap, &Scene.Stroke);
  TIETexelRows Rows;
  for (int Level = 0; Level <= 2; ++Level) {
    const int W = Scene.Pyramid.Width(Level), H = Scene.Pyramid.Height(Level);
    if (Level > 0) Scene.Pyramid.Prepare(Scene.Bitmap, &Scene.Stroke, Level, Scene.Bitmap.Bounds());
    for (int Round = 0; Round < 20; ++Round) {
      std::vector<TIEBoxSpan> Spans;
      for (int X = int(Random() % 5); X < W && Spans.size() < 12;) {
        const int End = std::min(W, X + 1 + int(Random() % 4));
        Spans.push_back({X, End});
        if (End == W) break;
        X = End + int(Random() % 2);
      }
      const int Y0 = int(Random() % unsigned(H - 4)), Y1 = Y0 + 1 + int(Random() % 4);
      std::vector<TIEPixel> Out(Spans.size());
      BoxFilterRow(Rows, Scene.Bitmap, &Scene.Stroke, Scene.Pyramid, Level, Y0, Y1, Spans.data(), Spans.size(),
                   Out.data());
      for (std::size_t I = 0; I < Spans.size(); ++I)
        ASSERT_EQ(Hex(Out[I]), Hex(Reference.Mean(Level, Spans[I].Begin, Spans[I].End, Y0, Y1)))
            << "level " << Level << ", texels " << Spans[I].Begin << ".." << Spans[I].End << " x " << Y0 << ".."
            << Y1;
    }
  }
}

// Blocks take eight columns within sixteen texels of a row that has them, or none.
TEST(ZoomedOutPlan, BlocksRefuseColumnsTheyCannotTake) {
  struct TRefused {
    std::vector<std::uint32_t> A;
    std::uint32_t Length;
  };
  for (const TRefused& R : {TRefused{{0, 2, 4, 6, 8, 10, 12, 14}, 15}, TRefused{{0, 2, 4, 6, 8, 10, 12, 15}, 20},
                            TRefused{{0, 1, 2, 3, 4, 5, 6}, 20}, TRefused{{3, 2, 4, 5, 6, 7, 8, 9}, 20}}) {
    std::vector<TIEPick> Picks;
    for (std::uint32_t A : R.A) Picks.push_back({A, A + 1});
    std::vector<TIEBlock> Blocks(1);
    EXPECT_FALSE(PlanBlocks(Picks.data(), Picks.size(), R.Length, Blocks)) << R.A.back() << " of " << R.Length;
    EXPECT_EQ(Blocks.size(), 1u) << "the blocks planned before were changed";
  }
}

// Each table's eight-column loop from the tiles against per-channel means: pixels of one texel
// and of two, read from the start, the middle and the end of a tile's row and from a seam, groups
// from one source and from several, with the lower row listed, a tile's row on, or the same row.
TEST_P(ZoomedOutView, TileLoopTakesTheMeansOfEachPixelsTexels) {
  std::mt19937 Random(17);
  // Two tiles' worth of rows, and a seam's, each with the row below TileSize texels on; each
  // ends where the process may not read.
  std::vector<std::unique_ptr<TGuardedPixels>> Rows;
  for (int R = 0; R < 3; ++R) {
    Rows.push_back(std::make_unique<TGuardedPixels>(2 * TileSize));
    for (std::size_t I = 0; I < Rows.back()->size(); ++I) (*Rows.back())[I] = 0xFF000000u | (Random() & 0xFFFFFF);
  }
  const int Lengths[3] = {TileSize, TileSize, SeamTexels};
  // The seam's rows lie at the end of theirs.
  const TIEPixel* Upper[3] = {Rows[0]->data(), Rows[1]->data(), Rows[2]->data() + TileSize - SeamTexels};
  const TIEPixel* Lower[3] = {Rows[1]->data() + TileSize, Rows[0]->data() + TileSize,
                              Rows[2]->data() + 2 * TileSize - SeamTexels};
  struct TPixel {
    int Source, A, B;
  };
  std::vector<TIELaneGroup> Groups(12);
  std::vector<std::array<TPixel, 8>> Want(Groups.size());
  for (std::size_t I = 0; I < Groups.size(); ++I) {
    TIELaneGroup& G = Groups[I];
    // Each group over the last one's last column, as the last group of a row may lie.
    G.Column = std::uint32_t(7 * I);
    for (int K = 0; K < 4; ++K) {
      // Every other group all from one source, as most are, the others from any.
      const int Source = I % 2 ? int(Random() % 3) : int(I / 2 % 3);
      const int Single0 = int(Random() % 2), Single1 = int(Random() % 2);
      const int Span = 4 - Single0 - Single1;
      // At the row's start and end, and anywhere between.
      const int Room = Lengths[Source] - Span;
      const int A0 = K == 0 ? 0 : K == 1 ? Room : int(Random() % unsigned(Room + 1));
      const int B0 = A0 + 1 - Single0, A1 = B0 + 1, B1 = A1 + 1 - Single1;
      SetLane(G, K, std::uint16_t(Source), Lengths[Source], A0, B0, A1, B1);
      Want[I][std::size_t(2 * K)] = {Source, A0, B0};
      Want[I][std::size_t(2 * K + 1)] = {Source, A1, B1};
    }
  }
  enum { Listed, TileOn, Same };
  for (int Below : {Listed, TileOn, Same}) {
    SCOPED_TRACE(Below == Listed ? "lower rows listed" : Below == TileOn ? "lower rows a tile's row on" : "one row");
    const TIEPixel* const* LowerRows = Below == Listed ? Lower : Below == TileOn ? nullptr : Upper;
    // The first group alone too, before the next one writes over its last column.
    for (std::size_t Count : {std::size_t(1), Groups.size()}) {
      const std::size_t Width = 8 * Groups.size();
      std::vector<TIEPixel> Out(Width, 0);
      Kernels().MeanOfLanes(Groups.data(), Count, Upper, LowerRows, Out.data());
      for (std::size_t X = 0; X < Width; ++X) {
        // The last group over the column gave it its value.
        std::size_t Last = Count;
        for (std::size_t I = 0; I < Count; ++I)
          if (X >= Groups[I].Column && X < Groups[I].Column + 8) Last = I;
        if (Last == Count) {
          ASSERT_EQ(Out[X], 0u) << "wrote outside the groups at " << X;
          continue;
        }
        const TPixel& P = Want[Last][X - Groups[Last].Column];
        const TIEPixel* U = Upper[P.Source];
        const TIEPixel* L = Below == Listed ? Lower[P.Source] : Below == TileOn ? U + TileSize : U;
        ASSERT_EQ(Hex(Out[X]), Hex(ChannelMean({U[P.A], U[P.B], L[P.A], L[P.B]}))) << X;
      }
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
      Pyramid.Prepare(Bitmap, nullptr, TIEPyramid::LevelFor(Zoom), Bitmap.Bounds());
      EXPECT_EQ(Pyramid.Bytes(), 0u) << Zoom;
    }
    Pyramid.Prepare(Bitmap, nullptr, TIEPyramid::LevelFor(26), {});
    EXPECT_EQ(Pyramid.Levels(), 1);
    Pyramid.Prepare(Bitmap, nullptr, TIEPyramid::LevelFor(1), {});
    EXPECT_EQ(Pyramid.Levels(), TIEPyramid::MaxLevel);
    const std::size_t Storage =
        std::size_t(Bitmap.TilesAcross()) * std::size_t(Bitmap.TilesDown()) * TileSize * TileSize * sizeof(TIEPixel);
    EXPECT_LE(Pyramid.Bytes() * 3, Storage);
  }
  // The program's image: a third of its very pixels.
  TIEPyramid Pyramid;
  Pyramid.Reset(1920, 1080);
  TIEBitmap Bitmap;
  Pyramid.Prepare(Bitmap, nullptr, TIEPyramid::MaxLevel, {});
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
