// SPDX-License-Identifier: MIT
// The stroke buffer reuses the tiles of strokes that ended: a later stroke must show and merge
// its own pixels only, never what a reused tile held before.
#include "imageview/stroke.h"

#include <gtest/gtest.h>

#include <vector>

#include "imageview/damagelog.h"

namespace {
std::vector<TIEPixel> Row(const TIEStroke& Stroke, int Y, int Width, TIEPixel Under) {
  std::vector<TIEPixel> Pixels(std::size_t(Width), Under);
  Stroke.OverlayRow(Y, 0, Width, Pixels.data());
  return Pixels;
}
}  // namespace

TEST(StrokeBuffer, ReusedTilesCarryNothingOver) {
  constexpr int W = 64 * 100, H = 130;  // more tiles in one row than the buffer keeps
  TIEStroke Stroke;
  Stroke.Reset(W, H);
  // Every pixel of the first two tile rows' first line, in every tile: then dropped.
  for (int X = 0; X < W; ++X) {
    Stroke.Plot(X, 0, 0xFFFFFF);
    Stroke.Plot(X, 64, 0xFFFFFF);
  }
  EXPECT_EQ(Stroke.Bounds(), TRect(0, 0, W, 65));
  Stroke.Reset(W, H);
  EXPECT_TRUE(Stroke.IsEmpty());
  EXPECT_EQ(Row(Stroke, 0, W, 1), std::vector<TIEPixel>(std::size_t(W), 1));

  // A new stroke of one pixel per tile, on other tiles and on the same ones.
  for (int X = 0; X < W; X += 64) Stroke.Plot(X + 5, 70, 0x00FF00);
  Stroke.Plot(3, 1, 0x0000FF);
  for (int Y : {0, 1, 64, 70}) {
    const std::vector<TIEPixel> Shown = Row(Stroke, Y, W, 1);
    for (int X = 0; X < W; ++X) {
      const TIEPixel Expected = Y == 70 && X % 64 == 5 ? 0x00FF00 : Y == 1 && X == 3 ? 0x0000FF : 1;
      ASSERT_EQ(Shown[std::size_t(X)], Expected) << X << "," << Y;
    }
  }

  TIEBitmap Bitmap;
  Bitmap.Allocate(W, H, ie24RGB, 0x000001);
  const TIEPixel Fill = Bitmap.PixelAt(0, 0);
  TDamageLog Log;
  Bitmap.DamageSink = &Log;
  Stroke.MergeInto(Bitmap);
  EXPECT_EQ(Log.Rects, std::vector<TRect>{TRect(3, 1, W - 64 + 6, 71)});
  EXPECT_TRUE(Stroke.IsEmpty());
  int Changed = 0;
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) Changed += Bitmap.PixelAt(X, Y) != Fill;
  EXPECT_EQ(Changed, W / 64 + 1);
}

// A row of bits marks what marking each of its pixels would: across a tile's edge, and with
// bits past either edge of the bitmap left out.
TEST(StrokeBuffer, RowOfBitsMarksWhatEachPixelWould) {
  constexpr int W = 150, H = 70;  // the last tile column is 22 pixels wide
  struct TCase {
    int Y, X0;
    std::uint64_t Bits;
  } Cases[] = {
      {5, 10, 0b1011},                        // inside one tile
      {63, 60, 0xFF},                         // across a tile's edge
      {64, 0, ~std::uint64_t(0)},             // a whole tile row
      {7, 100, ~std::uint64_t(0)},            // across a tile and past the bitmap's right edge
      {8, -3, 0b110111},                      // from left of the bitmap
      {9, -70, ~std::uint64_t(0)},            // wholly left of it
      {10, 149, 0b11},                        // its last pixel and one past
      {11, W + 1 - 64, ~std::uint64_t(0)},    // only the highest bit past it
      {-1, 0, 1},                             // a row above it
      {70, 0, 1},                             // a row below it
      {33, 1, (std::uint64_t(1) << 63) | 1},  // the highest bit
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "row " << C.Y << " from " << C.X0);
    TIEStroke ByRow, ByPixel;
    ByRow.Reset(W, H);
    ByPixel.Reset(W, H);
    ByRow.PlotRow(C.Y, C.X0, C.Bits, 0xFF0000FF);
    for (int K = 0; K < 64; ++K)
      if (C.Bits >> K & 1) ByPixel.Plot(C.X0 + K, C.Y, 0xFF0000FF);
    EXPECT_EQ(ByRow.Bounds(), ByPixel.Bounds());
    for (int Y = 0; Y < H; ++Y) ASSERT_EQ(Row(ByRow, Y, W, 1), Row(ByPixel, Y, W, 1)) << "row " << Y;
    TIEBitmap A, B;
    A.Allocate(W, H);
    B.Allocate(W, H);
    ByRow.MergeInto(A);
    ByPixel.MergeInto(B);
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X) ASSERT_EQ(A.PixelAt(X, Y), B.PixelAt(X, Y)) << X << "," << Y;
  }
}

// A pixel plotted again shows and merges its last colour, whether the stroke is a few rows or
// has grown into many, and whether the two plots lie on either side of that growth.
TEST(StrokeBuffer, ThePixelsLastPlotWins) {
  constexpr int W = 150, H = 70;
  struct TCase {
    const char* Name;
    int Before, Between;  // rows plotted elsewhere before the first plot and between the two
  } Cases[] = {
      {"a few rows", 0, 0},
      {"many rows before both", 200, 0},
      {"many rows between", 0, 200},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TIEStroke Stroke;
    Stroke.Reset(W, H);
    const auto Elsewhere = [&](int Count) {
      for (int I = 0; I < Count; ++I) Stroke.PlotRow(40 + I % 30, 70, 0b101, 0xFF00FF00);
    };
    Elsewhere(C.Before);
    Stroke.PlotRow(9, 60, 0b111, 0xFF0000FF);  // 60..62, across nothing
    Stroke.Plot(61, 9, 0xFF00FF00);
    Elsewhere(C.Between);
    Stroke.PlotRow(9, 61, 0b11, 0xFFFF0000);  // 61 and 62 again
    std::vector<TIEPixel> Want(std::size_t(W), 1);
    Want[60] = 0xFF0000FF;
    Want[61] = Want[62] = 0xFFFF0000;
    EXPECT_EQ(Row(Stroke, 9, W, 1), Want);
    // Shown through a window that starts inside the row.
    std::vector<TIEPixel> Part(4, 1);
    Stroke.OverlayRow(9, 59, 63, Part.data());
    EXPECT_EQ(Part, std::vector<TIEPixel>({1, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000}));
    TIEBitmap Bitmap;
    Bitmap.Allocate(W, H);
    Stroke.MergeInto(Bitmap);
    for (int X = 58; X < 64; ++X)
      EXPECT_EQ(Bitmap.PixelAt(X, 9), X >= 60 && X <= 62 ? Want[std::size_t(X)] : 0xFF000000u) << X;
  }
}
