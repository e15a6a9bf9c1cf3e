// SPDX-License-Identifier: MIT
#include "imageview/bitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "imageview/damagelog.h"
#include "support/coretest.h"

namespace {

// Every pixel carries an opaque top byte; black is the least a pixel holds.
constexpr TIEPixel OpaqueBlack = 0xFF000000u;

// Counts the pixels that differ from Pixel; reading pixel by pixel keeps ReadRow out of it.
int CountOther(const TIEBitmap& Bitmap, TIEPixel Pixel) {
  int Other = 0;
  for (int Y = 0; Y < Bitmap.Height(); ++Y)
    for (int X = 0; X < Bitmap.Width(); ++X) Other += Bitmap.PixelAt(X, Y) != Pixel;
  return Other;
}

struct TChangeLog : TDamageLog {
  void Attach(TIEBitmap& Bitmap) { Bitmap.DamageSink = this; }
};

TEST(BitmapAllocate, SizesTilesAndFormat) {
  struct TCase {
    int W, H, TilesAcross, TilesDown;
  };
  const TCase Cases[] = {{1, 1, 1, 1},     {64, 64, 1, 1},     {65, 64, 2, 1},  {64, 65, 1, 2},
                         {130, 129, 3, 3}, {1920, 1080, 30, 17}, {0, 0, 0, 0},   {-5, 7, 0, 1}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.W << "x" << C.H);
    TIEBitmap B;
    B.Allocate(C.W, C.H, ie24RGB, -1, 128);
    EXPECT_EQ(B.Width(), std::max(0, C.W));
    EXPECT_EQ(B.Height(), std::max(0, C.H));
    EXPECT_EQ(B.Bounds(), TRect(0, 0, std::max(0, C.W), std::max(0, C.H)));
    EXPECT_EQ(B.TilesAcross(), C.TilesAcross);
    EXPECT_EQ(B.TilesDown(), C.TilesDown);
    EXPECT_EQ(B.PixelFormat(), ie24RGB);
    EXPECT_EQ(B.AlphaValue(), 128);
  }
}

TEST(BitmapAllocate, WithoutFillIsBlackEvenOverOldPixels) {
  TIEBitmap B;
  B.Allocate(100, 70, ie24RGB, 0xFFFFFF);
  ASSERT_EQ(CountOther(B, 0xFFFFFFFF), 0);
  // -1 is "no fill": taken as a colour it would be white.
  B.Allocate(130, 90, ie24RGB, -1);
  EXPECT_EQ(CountOther(B, OpaqueBlack), 0);
  B.Allocate(130, 90, ie24RGB, -0.5);
  EXPECT_EQ(CountOther(B, OpaqueBlack), 0);
}

TEST(BitmapAllocate, ReportsTheWholeBitmap) {
  TIEBitmap B;
  TChangeLog Log;
  Log.Attach(B);
  B.Allocate(100, 70, ie24RGB, -1);
  B.Allocate(30, 20, ie24RGB, 5);
  ASSERT_EQ(Log.Rects.size(), 2u);
  EXPECT_EQ(Log.Rects[0], TRect(0, 0, 100, 70));
  EXPECT_EQ(Log.Rects[1], TRect(0, 0, 30, 20));
}

TEST(BitmapFill, ColourValueIsBGRAtEveryPixel) {
  TIEBitmap B;
  // 1920x1080 leaves partial tiles on the right and at the bottom.
  B.Allocate(1920, 1080, ie24RGB, -1);
  B.Fill(5847301.0);  // $593905
  const TColor C = B.Pixel(1919, 1079);
  EXPECT_EQ(C.R(), 5);
  EXPECT_EQ(C.G(), 57);
  EXPECT_EQ(C.B(), 89);
  EXPECT_EQ(CountOther(B, PixelOf(TColor(0x593905))), 0);
  EXPECT_EQ(B.PixelAt(1919, 1079), 0xFF053959u);
}

TEST(BitmapFill, TruncatesToAColour) {
  struct TCase {
    double Value;
    TIEPixel Expected;
  };
  const TCase Cases[] = {
      {0, 0x000000},        {1.9, 0x010000},         {0.999, 0x000000},         {255.999, 0xFF0000},
      {256, 0x000100},      {65536.5, 0x000001},     {5847301.99, 0x053959},    {16777215, 0xFFFFFF},
      {-0.9, 0x000000},
  };
  TIEBitmap B;
  B.Allocate(70, 70, ie24RGB, -1);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "Fill(" << C.Value << ")");
    B.Fill(C.Value);
    EXPECT_EQ(B.PixelAt(0, 0), OpaqueBlack | C.Expected);
    EXPECT_EQ(CountOther(B, OpaqueBlack | C.Expected), 0);
  }
}

// Values no colour stands for still fill with one colour, whatever the bitmap held before.
TEST(BitmapFill, OddValuesGiveADefinedColour) {
  const double Values[] = {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           -1,
                           -5847301.5,
                           1e300,
                           -1e300,
                           16777216,
                           4294967296.0 + 5,
                           std::numeric_limits<double>::denorm_min()};
  for (double V : Values) {
    SCOPED_TRACE(testing::Message() << "Fill(" << V << ")");
    TIEBitmap B;
    B.Allocate(70, 70, ie24RGB, 0xFFFFFF);
    B.Fill(V);
    const TIEPixel First = B.PixelAt(0, 0);
    EXPECT_EQ(CountOther(B, First), 0);
    EXPECT_EQ(First & OpaqueBlack, OpaqueBlack);
    B.Fill(0x123456);
    B.Fill(V);
    EXPECT_EQ(B.PixelAt(69, 69), First);
  }
}

TEST(BitmapPixels, WritesOutsideAreIgnored) {
  TIEBitmap B;
  B.Allocate(100, 70, ie24RGB, 0x112233);
  TChangeLog Log;
  Log.Attach(B);
  const TIEBitmapSnapshot Before = B.Snapshot();
  const std::vector<TIEPixel> Pixels = PixelsOf(B);
  constexpr int Min = std::numeric_limits<int>::min();
  constexpr int Max = std::numeric_limits<int>::max();
  const TPoint Outside[] = {{-1, 0}, {0, -1}, {100, 0}, {0, 70}, {100, 70}, {-1, -1},
                            {128, 5}, {5, 128},  {Min, Min}, {Max, Max}, {Min, 5},  {5, Max}};
  for (TPoint P : Outside) {
    SCOPED_TRACE(testing::Message() << "(" << P.X << ", " << P.Y << ")");
    B.SetPixel(P.X, P.Y, clWhite);
    B.Canvas->SetPixel(P.X, P.Y, clWhite);
    EXPECT_EQ(B.PixelAt(P.X, P.Y), 0u);
    EXPECT_EQ(B.Canvas->Pixel(P.X, P.Y), TColor(0));
  }
  EXPECT_EQ(PixelsOf(B), Pixels);
  EXPECT_TRUE(Log.Rects.empty());
  // No tile was copied for them either.
  B.Restore(Before);
  EXPECT_TRUE(Log.Rects.empty());
}

TEST(BitmapPixels, SetPixelWritesOnePixelAndReportsIt) {
  TIEBitmap B;
  B.Allocate(130, 70, ie24RGB, -1);
  TChangeLog Log;
  Log.Attach(B);
  const TPoint At[] = {{0, 0}, {63, 0}, {64, 0}, {129, 69}, {64, 64}, {63, 63}};
  for (TPoint P : At) {
    SCOPED_TRACE(testing::Message() << "(" << P.X << ", " << P.Y << ")");
    B.Canvas->SetPixel(P.X, P.Y, TColor(0x593905));
    EXPECT_EQ(B.PixelAt(P.X, P.Y), 0xFF053959u);
    EXPECT_EQ(B.Pixel(P.X, P.Y), TColor(0x593905));
    ASSERT_FALSE(Log.Rects.empty());
    EXPECT_EQ(Log.Rects.back(), TRect(P.X, P.Y, P.X + 1, P.Y + 1));
  }
  EXPECT_EQ(CountOther(B, OpaqueBlack), int(std::size(At)));
}

TEST(BitmapPixels, ReadRowAcrossTilesMatchesPixels) {
  TIEBitmap B;
  B.Allocate(200, 3, ie24RGB, -1);
  for (int X = 0; X < 200; ++X) B.SetPixel(X, 1, TColor(std::uint32_t(X * 977 + 1)));
  struct TSpan {
    int X0, X1;
  };
  for (TSpan S : {TSpan{0, 200}, TSpan{63, 65}, TSpan{1, 129}, TSpan{127, 128}, TSpan{150, 200}, TSpan{70, 70}}) {
    SCOPED_TRACE(testing::Message() << "[" << S.X0 << ", " << S.X1 << ")");
    std::vector<TIEPixel> Row(std::size_t(S.X1 - S.X0) + 1, 0xDEADBEEF);
    B.ReadRow(1, S.X0, S.X1, Row.data());
    for (int X = S.X0; X < S.X1; ++X) EXPECT_EQ(Row[std::size_t(X - S.X0)], B.PixelAt(X, 1)) << "x " << X;
    EXPECT_EQ(Row.back(), 0xDEADBEEFu);  // nothing past X1
  }
}

TEST(BitmapSnapshot, KeepsOldPixelsAndRestoresThemExactly) {
  TIEBitmap B;
  B.Allocate(200, 150, ie24RGB, 0x102030);
  for (int I = 0; I < 150; ++I) B.SetPixel(I, I, TColor(std::uint32_t(I)));
  const std::vector<TIEPixel> Original = PixelsOf(B);
  const TIEBitmapSnapshot First = B.Snapshot();

  for (int X = 0; X < 200; X += 3) B.SetPixel(X, 70, clWhite);
  B.MutableTile(0, 0).Pixels[5] = 0xABCDEF;
  const std::vector<TIEPixel> Edited = PixelsOf(B);
  ASSERT_NE(Edited, Original);
  const TIEBitmapSnapshot Second = B.Snapshot();

  B.Fill(0);
  B.Restore(First);
  EXPECT_EQ(PixelsOf(B), Original);
  B.Restore(Second);
  EXPECT_EQ(PixelsOf(B), Edited);

  // After a restore the bitmap shares the snapshot's tiles: writing must not reach into it.
  B.Restore(First);
  B.SetPixel(10, 10, clWhite);
  B.MutableTile(3, 2).Pixels[0] = 0xFFFFFF;
  B.Restore(First);
  EXPECT_EQ(PixelsOf(B), Original);
}

TEST(BitmapSnapshot, RestoreReportsOnlyTheChangedTiles) {
  struct TCase {
    const char* Name;
    std::vector<TPoint> Writes;
    TRect Expected;
  };
  // 200x150: tiles 64 wide, the last column of tiles 8 wide and the last row 22 high.
  const TCase Cases[] = {
      {"nothing written", {}, {}},
      {"one pixel", {{70, 5}}, {64, 0, 128, 64}},
      {"two pixels in one tile", {{70, 5}, {127, 63}}, {64, 0, 128, 64}},
      {"last partial tile", {{199, 149}}, {192, 128, 200, 150}},
      {"two distant tiles", {{0, 0}, {199, 149}}, {0, 0, 200, 150}},
      {"neighbouring tiles", {{63, 64}, {64, 64}}, {0, 64, 128, 128}},
      {"outside only", {{200, 0}, {-1, 5}}, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TIEBitmap B;
    B.Allocate(200, 150, ie24RGB, 0x445566);
    const std::vector<TIEPixel> Original = PixelsOf(B);
    const TIEBitmapSnapshot S = B.Snapshot();
    for (TPoint P : C.Writes) B.SetPixel(P.X, P.Y, clWhite);
    TChangeLog Log;
    Log.Attach(B);
    B.Restore(S);
    if (C.Expected.IsEmpty())
      EXPECT_TRUE(Log.Rects.empty());
    else
      EXPECT_EQ(Log.Rects, std::vector<TRect>{C.Expected});
    EXPECT_EQ(PixelsOf(B), Original);
  }
}

TEST(BitmapSnapshot, RestoreAcrossAReallocationPutsBackTheSize) {
  TIEBitmap B;
  B.Allocate(100, 100, ie24RGB, 0x0000FF);
  B.SetPixel(99, 99, clWhite);
  const std::vector<TIEPixel> Original = PixelsOf(B);
  const TIEBitmapSnapshot S = B.Snapshot();
  B.Allocate(300, 50, ie24RGB, 0x00FF00);
  TChangeLog Log;
  Log.Attach(B);
  B.Restore(S);
  EXPECT_EQ(Log.Rects, std::vector<TRect>{TRect(0, 0, 300, 100)});
  EXPECT_EQ(B.Width(), 100);
  EXPECT_EQ(B.Height(), 100);
  EXPECT_EQ(B.TilesAcross(), 2);
  EXPECT_EQ(B.TilesDown(), 2);
  EXPECT_EQ(PixelsOf(B), Original);
  // Writable again at the restored size.
  B.SetPixel(99, 99, TColor(0x123456));
  EXPECT_EQ(B.Pixel(99, 99), TColor(0x123456));
}

}  // namespace

// Tiles sit in blocks of 8 x 8 shared copy-on-write as well: writes in several blocks, at their
// edges and in the partial ones, must leave every snapshot whole and restore only their tiles.
TEST(BitmapSnapshot, WritesAcrossTileBlocksKeepEverySnapshot) {
  // 1100x700: 18 x 11 tiles, so blocks of 8 x 8 tiles leave a partial column and row of blocks.
  const std::vector<TPoint> Writes[] = {
      {{511, 511}, {512, 511}, {511, 512}, {512, 512}},  // one tile in each of four blocks
      {{1099, 699}, {1024, 640}},                        // the partial block, its first tile and its last
      {{0, 0}, {5, 0}},                                  // a tile written again in a block written before
  };
  TIEBitmap B;
  B.Allocate(1100, 700, ie24RGB, 0x445566);
  TChangeLog Log;
  Log.Attach(B);
  std::vector<std::vector<TIEPixel>> States{PixelsOf(B)};
  std::vector<TIEBitmapSnapshot> Snapshots{B.Snapshot()};
  for (const auto& Step : Writes) {
    for (TPoint P : Step) B.SetPixel(P.X, P.Y, TColor(std::uint32_t(P.X * 7 + P.Y)));
    States.push_back(PixelsOf(B));
    Snapshots.push_back(B.Snapshot());
  }
  // Back from the last state to each earlier one: only the tiles written since change.
  const TRect Expected[] = {TRect(0, 0, 1100, 700), TRect(0, 0, 1100, 700), TRect(0, 0, 64, 64)};
  for (std::size_t I = 0; I < std::size(Expected); ++I) {
    SCOPED_TRACE(I);
    B.Restore(Snapshots.back());
    Log.Rects.clear();
    B.Restore(Snapshots[I]);
    EXPECT_EQ(Log.Take(), Expected[I]);
    EXPECT_EQ(PixelsOf(B), States[I]);
  }
  // One tile of a block: restoring reports that tile alone, though the block was copied.
  B.Restore(Snapshots[0]);
  B.SetPixel(600, 100, clWhite);
  Log.Rects.clear();
  B.Restore(Snapshots[0]);
  EXPECT_EQ(Log.Rects, std::vector<TRect>{TRect(576, 64, 640, 128)});
  EXPECT_EQ(PixelsOf(B), States[0]);
}
