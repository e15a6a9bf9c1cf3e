// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <random>

#include "imageview/damage.h"

namespace {
bool Covers(const std::vector<TRect>& Rects, int X, int Y) {
  for (const TRect& R : Rects)
    if (R.Contains(X, Y)) return true;
  return false;
}
}  // namespace

TEST(Damage, FewAreasStayExactAndTakingClearsThem) {
  TIEDamage D;
  D.SetBounds(1920, 1080);
  EXPECT_TRUE(D.IsEmpty());
  D.Add({10, 10, 13, 13});
  D.Add({-5, -5, 2, 2});         // clipped to the bitmap
  D.Add({3000, 10, 3010, 20});   // wholly outside: nothing
  EXPECT_EQ(D.Take(), (std::vector<TRect>{{10, 10, 13, 13}, {0, 0, 2, 2}}));
  EXPECT_TRUE(D.IsEmpty());
  EXPECT_TRUE(D.Take().empty());
}

// A diagonal of a thousand dabs: every dab covered, a few dozen rectangles, far less than its box.
TEST(Damage, ManyAreasBecomeCellRunsThatCoverThemAll) {
  TIEDamage D;
  D.SetBounds(1920, 1080);
  std::vector<TRect> Dabs;
  for (int I = 0; I < 1000; ++I) Dabs.push_back({I + 10, I + 40, I + 13, I + 43});
  for (const TRect& R : Dabs) D.Add(R);
  const std::vector<TRect> Out = D.Take();
  EXPECT_LE(Out.size(), 40u);
  long long Area = 0;
  for (const TRect& R : Out) Area += (long long)R.Width() * R.Height();
  EXPECT_LT(Area, 1000LL * 1000 / 5) << "hardly better than the bounding box";
  for (const TRect& R : Dabs)
    for (TPoint P : {TPoint(R.Left, R.Top), TPoint(R.Right - 1, R.Bottom - 1)})
      EXPECT_TRUE(Covers(Out, P.X, P.Y)) << P.X << "," << P.Y;
  for (const TRect& R : Out) EXPECT_EQ(R.Intersected({0, 0, 1920, 1080}), R);
  EXPECT_TRUE(D.IsEmpty());
  D.Add({5, 5, 6, 6});
  EXPECT_EQ(D.Take(), std::vector<TRect>{TRect(5, 5, 6, 6)}) << "exact again after taking";
}

// The dabs of a drag touch one another: they join while they fit in a cell, and no further.
TEST(Damage, TouchingAreasJoinWithinACell) {
  struct TCase {
    const char* Name;
    std::vector<TRect> Added;
    std::vector<TRect> Expected;
  } Cases[] = {
      {"a short run of dabs", {{100, 100, 103, 103}, {101, 101, 104, 104}, {102, 101, 105, 104}}, {{100, 100, 105, 104}}},
      {"edge to edge", {{10, 10, 20, 20}, {20, 10, 30, 20}}, {{10, 10, 30, 20}}},
      {"apart by a pixel", {{10, 10, 20, 20}, {21, 10, 30, 20}}, {{10, 10, 20, 20}, {21, 10, 30, 20}}},
      {"the join would pass a cell", {{0, 0, 60, 3}, {59, 0, 66, 3}}, {{0, 0, 60, 3}, {59, 0, 66, 3}}},
      {"touching an earlier one only", {{10, 10, 13, 13}, {200, 10, 203, 13}, {12, 10, 15, 13}},
       {{10, 10, 13, 13}, {200, 10, 203, 13}, {12, 10, 15, 13}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TIEDamage D;
    D.SetBounds(1920, 1080);
    for (const TRect& R : C.Added) D.Add(R);
    EXPECT_EQ(D.Take(), C.Expected);
  }
}

// Past the exact few, each cell still repaints only the box of what changed in it: dots along
// a steep arc, as a dotted circle leaves, cost about their own strip, not whole cells.
TEST(Damage, ManyAreasKeepEachCellsBox) {
  struct TCase {
    const char* Name;
    int StepX, StepY;  // from one 3 x 3 dot to the next
    long long MaxArea;
  } Cases[] = {
      {"a column of dots edge to edge", 0, 3, 600LL * 3},
      // a cell's 64 rows of it drift 21 pixels across
      {"a steep line of dots a pixel across per dot", 1, 3, 600LL * (3 + 22)},
      {"dots apart on a row", 5, 0, (1000LL + 64) * 3},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TIEDamage D;
    D.SetBounds(1920, 1080);
    std::vector<TRect> Dots;
    for (int I = 0; I < 200; ++I) {
      const int X = 700 + I * C.StepX, Y = 300 + I * C.StepY;
      Dots.push_back({X - 1, Y - 1, X + 2, Y + 2});
      D.Add(Dots.back());
    }
    const std::vector<TRect> Out = D.Take();
    long long Area = 0;
    for (const TRect& R : Out) Area += (long long)R.Width() * R.Height();
    EXPECT_LE(Area, C.MaxArea);
    EXPECT_LE(Out.size(), 40u);
    for (const TRect& R : Dots)
      for (int Y = R.Top; Y < R.Bottom; ++Y)
        for (int X = R.Left; X < R.Right; ++X) ASSERT_TRUE(Covers(Out, X, Y)) << X << "," << Y;
  }
}

// Once coarse, an area alone in its cells comes back as exactly its pixels, however many cells
// it spans.
TEST(Damage, CoarseAreaAcrossCellsComesBackExactly) {
  struct TCase {
    const char* Name;
    TRect Area;
    TRect Expected;
  } Cases[] = {
      {"inside one cell", {70, 70, 73, 73}, {70, 70, 73, 73}},
      {"across a column edge", {127, 70, 130, 73}, {127, 70, 130, 73}},
      {"across a row edge", {70, 127, 73, 130}, {70, 127, 73, 130}},
      {"on a corner of four cells", {127, 127, 129, 129}, {127, 127, 129, 129}},
      {"over three cells each way", {100, 100, 260, 250}, {100, 100, 260, 250}},
      {"a cell exactly", {128, 128, 192, 192}, {128, 128, 192, 192}},
      {"past the far corner of the bitmap", {1900, 1070, 1990, 1100}, {1900, 1070, 1920, 1080}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TIEDamage D;
    D.SetBounds(1920, 1080);
    // Enough pixels far off to leave the exact few behind.
    for (int I = 0; I <= int(TIEDamage::ExactLimit); ++I) D.Add({1000 + 2 * I, 600, 1001 + 2 * I, 601});
    D.Add(C.Area);
    const std::vector<TRect> Out = D.Take();
    const TRect Near{C.Expected.Left - 70, C.Expected.Top - 70, C.Expected.Right + 70, C.Expected.Bottom + 70};
    for (int Y = Near.Top; Y < Near.Bottom; ++Y)
      for (int X = Near.Left; X < Near.Right; ++X)
        ASSERT_EQ(Covers(Out, X, Y), C.Expected.Contains(X, Y)) << X << "," << Y;
  }
}

// Cells' boxes edge to edge join along a row only while the run stays mostly what changed.
TEST(Damage, CellBoxesJoinOnlyWhileMostlyChanged) {
  TIEDamage D;
  D.SetBounds(1920, 1080);
  // Runs of dots apart in neighbouring cells of one row of cells, the first reaching its cell's
  // right edge: at the top and at the bottom of that row of cells, then both at the top.
  const auto Run = [&](int From, int To, int Y) {
    for (int X = From; X < To; X += 2) D.Add({X, Y, X + 1, Y + 3});
  };
  Run(640, 704, 321);
  D.Add({703, 321, 704, 324});
  Run(704, 768, 380);
  EXPECT_EQ(D.Take(), (std::vector<TRect>{{640, 321, 704, 324}, {704, 380, 767, 383}}));
  Run(640, 704, 321);
  D.Add({703, 321, 704, 324});
  Run(704, 768, 321);
  EXPECT_EQ(D.Take(), (std::vector<TRect>{{640, 321, 767, 324}}));
}

// Zoomed out, the damage goes out in whole texels, exact and coarse alike, and a texel at the
// bitmap's edge is not cut.
TEST(Damage, TakenInWholeTexels) {
  TIEDamage D;
  D.SetBounds(1001, 1001);
  D.Add({10, 10, 13, 13});
  D.Add({998, 5, 1001, 6});
  EXPECT_EQ(D.Take(8), (std::vector<TRect>{{8, 8, 16, 16}, {992, 0, 1008, 8}}));
  for (int I = 0; I < 40; ++I) D.Add({20 * I + 1, 3 * I + 1, 20 * I + 2, 3 * I + 2});
  for (const TRect& R : D.Take(4)) {
    EXPECT_EQ(R.Left % 4, 0) << R.Left;
    EXPECT_EQ(R.Top % 4, 0) << R.Top;
    EXPECT_EQ(R.Right % 4, 0) << R.Right;
    EXPECT_EQ(R.Bottom % 4, 0) << R.Bottom;
  }
  EXPECT_EQ(TIEDamage::Snap({2147483000, 0, 2147483647, 1}, 64), TRect(2147482944, 0, 2147483647, 64))
      << "an edge at the end of int stays there";
}

// A run of spray dabs leaves gaps between what each painted: the run still goes out as one
// rectangle a cell, not as each dab's pixels.
TEST(Damage, ARunOfDabsJoinsAcrossGapsWithinACell) {
  TIEDamage D;
  D.SetBounds(1920, 1080);
  std::vector<TRect> Run;
  for (int I = 0; I < 12; ++I) Run.push_back({10 + 3 * I, 100, 11 + 3 * I, 101});  // a pixel every third
  D.AddRun(Run.data(), Run.size());
  EXPECT_EQ(D.Take(), std::vector<TRect>{TRect(10, 100, 44, 101)});
  // A longer run: a rectangle a cell's width at most, every dab in one.
  for (int I = 12; I < 100; ++I) Run.push_back({10 + 3 * I, 100, 11 + 3 * I, 101});
  D.AddRun(Run.data(), Run.size());
  const std::vector<TRect> Out = D.Take();
  EXPECT_EQ(Out.size(), 5u);
  for (const TRect& R : Run) EXPECT_TRUE(Covers(Out, R.Left, R.Top)) << R.Left;
  for (const TRect& R : Out) EXPECT_LE(R.Width(), TIEDamage::Cell);
}
