// SPDX-License-Identifier: MIT
#include "imageview/dab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/referencedab.h"

namespace {

constexpr int IntMin = std::numeric_limits<int>::min();
constexpr int IntMax = std::numeric_limits<int>::max();
// Right and Bottom are exclusive wherever the tests compare a pixel with a clip, so this rectangle
// holds column and row IntMin but not IntMax.
constexpr TRect Everywhere{IntMin, IntMin, IntMax, IntMax};

using TPixelSet = std::set<std::pair<int, int>>;

// A round brush drawn as rows of '#', with the pixel the dab is centred on at Origin.
struct TDiscPattern {
  int Size;
  int Origin;  // the row / column of offset 0
  std::vector<std::string> Rows;

  // Turns the drawn rows into bitmap pixels for a dab at (X, Y), less those outside Clip. With
  // size 4 and Origin 2 at X = 0, pattern column 0 lands on x = -2 and column 3 on x = 1.
  TPixelSet At(int X, int Y, const TRect& Clip = Everywhere) const {
    TPixelSet S;
    for (int R = 0; R < int(Rows.size()); ++R)
      for (int C = 0; C < int(Rows[std::size_t(R)].size()); ++C)
        if (Rows[std::size_t(R)][std::size_t(C)] == '#') {
          // Worked out in long long because X or Y may be IntMin or IntMax, where adding the
          // offset would overflow int. The clip test below runs before the casts back to int, so
          // what is cast fits.
          const long long PX = (long long)X + C - Origin, PY = (long long)Y + R - Origin;
          if (PX >= Clip.Left && PX < Clip.Right && PY >= Clip.Top && PY < Clip.Bottom) S.insert({int(PX), int(PY)});
        }
    return S;
  }
};

// Even sizes centre on the top-left corner of the centre pixel, so they reach one further up and left.
const TDiscPattern Discs[] = {
    {1, 0, {"#"}},
    {2, 1, {"##", "##"}},
    {3, 1, {"###", "###", "###"}},
    {4, 2, {".##.", "####", "####", ".##."}},
    {5, 2, {".###.", "#####", "#####", "#####", ".###."}},
    {6, 3, {".####.", "######", "######", "######", "######", ".####."}},
    {7, 3, {"..###..", ".#####.", "#######", "#######", "#######", ".#####.", "..###.."}},
};

// Relies on Discs being ordered by size without gaps from 1; sizes outside 1 to 7 would index past
// the table.
const TDiscPattern& DiscOfSize(int Size) { return Discs[Size - 1]; }

// The brush tool's rows, pixel by pixel in the order they come.
std::vector<std::pair<int, int>> DabPixels(TPoint At, const TIEDabTip& Tip, TIESprayGenerator& Random,
                                           const TRect& Clip) {
  // The left edge of the clipped box, not of the whole disc, is the origin the row words are
  // measured from below.
  const TRect Box = Tip.Disc.BoxAt(At.X, At.Y).Intersected(Clip);
  std::vector<TIEDabRow> Rows;
  // Captures nothing and reaches the vector through the void pointer. Rows are appended, so it
  // does not matter whether they arrive in one call or in several.
  const auto Take = [](void* Into, const TIEDabRow* From, int Count) {
    auto& To = *static_cast<std::vector<TIEDabRow>*>(Into);
    To.insert(To.end(), From, From + Count);
  };
  PaintDabRows(At, Tip, Random, Clip, {Take, &Rows});
  std::vector<std::pair<int, int>> Pixels;
  for (const TIEDabRow& Row : Rows) {
    // A word with no pixel set must be left out rather than sent.
    EXPECT_NE(Row.Bits, 0u) << "an empty row";
    // Words start at whole multiples of 64 from the clipped box. For a box starting at 937 the
    // allowed starts are 937, 1001, 1065 and so on, whatever their own alignment is.
    EXPECT_EQ(((long long)Row.X0 - Box.Left) % 64, 0) << "x0 " << Row.X0;
    // Bit 0 is the word's leftmost pixel, so counting K upwards lists a row from left to right,
    // which the order comparison with ReferenceDab needs. The sum is in long long since X0 + K may
    // pass IntMax for the unused high bits.
    for (int K = 0; K < 64; ++K)
      if (Row.Bits >> K & 1) Pixels.push_back({int((long long)Row.X0 + K), Row.Y});
  }
  return Pixels;
}

// Paints one dab with a fresh generator, so equal arguments must give equal sets. Going through a
// set loses order and duplicates; comparing its size with the vector's reports a pixel that came
// twice.
TPixelSet Dab(int X, int Y, int Size, TIEBrushFill Fill, double Density, std::uint64_t Seed, const TRect& Clip) {
  TIESprayGenerator G(Seed);
  const TIEDisc Disc(Size);
  const std::vector<std::pair<int, int>> Pixels = DabPixels({X, Y}, {Disc, Fill, Density}, G, Clip);
  const TPixelSet S(Pixels.begin(), Pixels.end());
  EXPECT_EQ(Pixels.size(), S.size()) << "a pixel plotted twice";
  return S;
}

// The density is 0.25 rather than 1, so a solid fill that heeded it would lose pixels and fail
// wherever the full disc is expected.
TPixelSet SolidDab(int X, int Y, int Size, const TRect& Clip) { return Dab(X, Y, Size, iebfSolid, 0.25, 1, Clip); }

TPixelSet SprayDab(int X, int Y, int Size, double Density, std::uint64_t Seed, const TRect& Clip) {
  return Dab(X, Y, Size, iebfSpray, Density, Seed, Clip);
}

TEST(Disc, PixelSetsOfSmallSizes) {
  for (const TDiscPattern& P : Discs) {
    SCOPED_TRACE(testing::Message() << "size " << P.Size);
    const TIEDisc Disc(P.Size);
    TPixelSet Covered;
    // The scan reaches well past the largest pattern, whose offsets run from -3 to 3, so stray
    // pixels outside the disc are noticed too.
    for (int DY = -10; DY <= 10; ++DY)
      for (int DX = -10; DX <= 10; ++DX)
        if (Disc.Contains(DX, DY)) Covered.insert({DX, DY});
    EXPECT_EQ(Covered, P.At(0, 0));
    // The box is exactly the pattern's square.
    EXPECT_EQ(Disc.BoxAt(0, 0), TRect(-P.Origin, -P.Origin, P.Size - P.Origin, P.Size - P.Origin));
    // Lo and Hi are both inclusive offsets, while the box's right and bottom are exclusive, hence
    // the -1 for Hi. Size 4 has Lo = -2, Hi = 1 and a box from -2 to 2.
    EXPECT_EQ(Disc.Lo, -P.Origin);
    EXPECT_EQ(Disc.Hi, P.Size - P.Origin - 1);
  }
}

TEST(Disc, SizesBelowOneCountAsOne) {
  for (int Size : {0, -1, IntMin}) {
    SCOPED_TRACE(Size);
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(SolidDab(5, 5, Size, Everywhere), (TPixelSet{{5, 5}}));
  }
}

// Size 9 reaches 4 pixels either way. At IntMax the exclusive right edge would be IntMax + 5 and
// stays at IntMax; at IntMin the left edge would be IntMin - 4 and stays at IntMin, while the
// other edge is exact.
TEST(Disc, BoxSaturatesAtTheEndsOfInt) {
  const TIEDisc Disc(9);
  EXPECT_EQ(Disc.BoxAt(IntMax, IntMax), TRect(IntMax - 4, IntMax - 4, IntMax, IntMax));
  EXPECT_EQ(Disc.BoxAt(IntMin, IntMin), TRect(IntMin, IntMin, IntMin + 5, IntMin + 5));
}

TEST(Dab, SolidCoversTheDiscClippedToTheBitmap) {
  const TRect Clip{0, 0, 20, 10};
  struct TCase {
    int X, Y, Size;
  };
  // Sizes must stay within 1 to 7, since the expected pixels come from Discs. The cases include
  // dabs cut by an edge, dabs wholly outside, and near misses: size 6 at (22, 11) has its box over
  // (19, 8) and (19, 9), but its disc covers just (19, 9).
  const TCase Cases[] = {
      {10, 5, 7}, {0, 0, 1}, {0, 0, 3}, {0, 0, 4}, {19, 9, 4}, {19, 9, 5}, {-1, 5, 3}, {-2, 5, 4}, {20, 5, 4},
      {5, -3, 7}, {5, 12, 7}, {-1, -1, 4},  // only the box's corner pixel is inside: not part of the disc
      {-3, -3, 7}, {22, 11, 6}, {-10, 5, 5}, {IntMin, IntMin, 7}, {IntMax, IntMax, 6}, {IntMax, 5, 7},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "size " << C.Size << " at (" << C.X << ", " << C.Y << ")");
    EXPECT_EQ(SolidDab(C.X, C.Y, C.Size, Clip), DiscOfSize(C.Size).At(C.X, C.Y, Clip));
  }
}

TEST(Dab, SolidDabOfALargeBrushIsRound) {
  // A 64 brush: every pixel within the radius of the centre corner, and no other.
  const TPixelSet S = SolidDab(100, 100, 64, Everywhere);
  int Expected = 0;
  for (int Y = 60; Y < 140; ++Y)
    for (int X = 60; X < 140; ++X) {
      // Distance is measured from the pixel's middle, hence the 0.5, to the top-left corner of
      // pixel (100, 100), the centre of an even-sized disc. The values are halves and quarters,
      // exact in double, so the comparison with the radius has no rounding error.
      const double DX = X + 0.5 - 100, DY = Y + 0.5 - 100;
      const bool Inside = DX * DX + DY * DY <= 32.0 * 32.0;
      Expected += Inside;
      EXPECT_EQ(S.count({X, Y}), Inside ? 1u : 0u) << X << ", " << Y;
    }
  // The loop looks at 60 to 139 in both directions; the total also catches pixels painted outside
  // that window.
  EXPECT_EQ(int(S.size()), Expected);
}

TEST(Dab, SprayStaysInsideTheDiscAndRepeatsWithItsSeed) {
  const TRect Clip{0, 0, 200, 200};
  const TPixelSet Disc = SolidDab(100, 100, 40, Clip);
  const TPixelSet A = SprayDab(100, 100, 40, 0.25, 42, Clip);
  EXPECT_EQ(SprayDab(100, 100, 40, 0.25, 42, Clip), A);
  EXPECT_NE(SprayDab(100, 100, 40, 0.25, 43, Clip), A);
  EXPECT_GT(A.size(), 0u);
  EXPECT_LT(A.size(), Disc.size());
  for (const auto& P : A) EXPECT_EQ(Disc.count(P), 1u) << P.first << ", " << P.second;
  // Full density is the solid dab.
  EXPECT_EQ(SprayDab(100, 100, 40, 1.0, 42, Clip), Disc);
}

TEST(Dab, SprayPaintsAtLeastOnePixelWheneverTheDiscTouchesTheClip) {
  const TRect Clip{0, 0, 100, 80};
  struct TCase {
    const char* Name;
    int X, Y, Size;
    bool Touches;
  };
  // Touches is about the disc's own pixels, not its box. Size 6 at (101, 81) covers (99, 79); one
  // step further, at (102, 82), that pixel is the blank corner of the box and nothing may be
  // painted.
  const TCase Cases[] = {
      {"inside", 50, 40, 10, true},
      {"single pixel brush", 50, 40, 1, true},
      {"on the corner", 0, 0, 10, true},
      {"centre left of the bitmap", -4, 40, 10, true},
      {"centre above the bitmap", 50, -5, 11, true},
      {"centre past the far corner", 101, 81, 6, true},
      {"centre past the far corner, box only", 102, 82, 6, false},
      {"box corner only", -4, -4, 10, false},
      {"just outside", -6, 40, 10, false},
      {"far away", IntMin, IntMax, 10, false},
      {"far away, huge brush", -100000, 40, 4096, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TPixelSet Disc = SolidDab(C.X, C.Y, C.Size, Clip);
    // Checks the table's flag against the solid dab before it is used for the sprays; a wrong flag
    // stops the test here instead of giving misleading failures below.
    ASSERT_EQ(!Disc.empty(), C.Touches);
    for (std::uint64_t Seed = 1; Seed <= 50; ++Seed) {
      // At density 0 and 0.001 a draw per pixel would often choose nothing, so these densities
      // show whether a touching dab still paints a pixel.
      for (double Density : {0.0, 0.001, 0.25}) {
        const TPixelSet S = SprayDab(C.X, C.Y, C.Size, Density, Seed, Clip);
        EXPECT_EQ(S.empty(), !C.Touches) << "seed " << Seed << ", density " << Density;
        for (const auto& P : S) EXPECT_EQ(Disc.count(P), 1u) << P.first << ", " << P.second;
      }
    }
  }
}

// The brush tool's rows must be the definition's pixels, in the same order, with the generator
// left where the definition leaves it, or seeded runs would not repeat.
TEST(PaintDabRows, PaintsWhatTheDefinitionPaintsFromTheSameDraws) {
  const TRect Small{0, 0, 100, 80};
  struct TCase {
    const char* Name;
    int X, Y, Size;
    TRect Clip;
  };
  // No expected pixels are listed, because ReferenceDab supplies them. The cases vary how the
  // clipped box falls: size 8 at x = 103 leaves column 99 alone, and size 5 at (-2, -2) overlaps
  // the clip at (0, 0), a blank corner of the disc, so nothing is painted.
  const TCase Cases[] = {
      {"size 1", 50, 40, 1, Small},
      {"size 2", 50, 40, 2, Small},
      {"size 3", 50, 40, 3, Small},
      {"size 4", 50, 40, 4, Small},
      {"size 7", 50, 40, 7, Small},
      {"size 8", 50, 40, 8, Small},
      {"size 12", 50, 40, 12, Small},
      {"size 63", 50, 40, 63, Everywhere},
      {"size 64", 50, 40, 64, Everywhere},
      {"size 65, rows worked out as they come", 50, 40, 65, Everywhere},
      {"two words a row", 500, 500, 130, Everywhere},
      {"words from a clip edge off the word grid", 1000, 1000, 150, {937, 950, 1200, 1010}},
      {"a narrow strip of a huge brush", 15, 150, 200, {10, 0, 20, 300}},
      {"the first rows of the largest brush", 2048, 2048, 4096, {0, 0, 4096, 66}},
      {"clipped left", -1, 40, 7, Small},
      {"clipped at the far corner", 99, 79, 8, Small},
      {"clipped above, every row of the word", 50, -3, 64, Small},
      {"box corner only", -4, -4, 10, Small},
      {"size 5, box corner only", -2, -2, 5, Small},
      {"size 8, one column", 103, 40, 8, Small},
      {"size 8 at the top end of int", IntMax, IntMax, 8, Everywhere},
      {"outside", -20, 40, 10, Small},
      {"at the top end of int", IntMax, IntMax, 9, Everywhere},
      {"at the bottom end of int", IntMin, IntMin, 8, Everywhere},
      {"wide, past the top end of int", IntMax - 30, 0, 100, Everywhere},
      {"clip at the top end of int", IntMax - 3, 0, 70, {IntMax - 70, -5, IntMax, 5}},
  };
  // Includes values outside 0 to 1, NaN and the smallest positive double. Both painters must treat
  // them alike; what that treatment is stays with the reference.
  const double Densities[] = {0.25, 0.999, 0, -1, 1, 1.5, std::numeric_limits<double>::quiet_NaN(), 1e-300,
                              std::numeric_limits<double>::denorm_min()};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TIEDisc Disc(C.Size);
    for (TIEBrushFill Fill : {iebfSpray, iebfSolid})
      for (std::uint64_t Seed = 1; Seed <= 4; ++Seed) {
        // Densities on the seed's first draw and just above it: the one pixel of a size 1 dab
        // goes unpainted, then painted.
        const double First = TIESprayGenerator(Seed).Uniform();
        std::vector<double> Each(std::begin(Densities), std::end(Densities));
        Each.push_back(First);
        // The next double above First. Having both values tells a strict comparison between draw
        // and density from one that admits equality.
        Each.push_back(std::nextafter(First, 1.0));
        for (double Density : Each) {
          SCOPED_TRACE(testing::Message() << (Fill == iebfSpray ? "spray" : "solid") << ", density " << Density
                                          << ", seed " << Seed);
          std::vector<std::pair<int, int>> Want;
          // Two generators with one seed: A feeds the definition and B the rows, so any difference
          // in how draws are used shows up.
          TIESprayGenerator A(Seed), B(Seed);
          ReferenceDab({C.X, C.Y}, {Disc, Fill, Density}, A, C.Clip, [&](int X, int Y) { Want.push_back({X, Y}); });
          // Compares sequences, not sets: the same pixels in another order fail as well.
          ASSERT_EQ(DabPixels({C.X, C.Y}, {Disc, Fill, Density}, B, C.Clip), Want);
          // Equal pixels do not prove equal use of the generator. One draw too many or too few
          // would show here, and would change the dabs that follow in a seeded run.
          ASSERT_EQ(B.Next(), A.Next()) << "the generator left elsewhere";
        }
      }
  }
}

// A and B are kept in step by making the same calls on both, even where B's result is dropped;
// leaving out one of B's calls would break the comparison of Next on the following turn.
TEST(SprayGenerator, SeededRunsRepeat) {
  TIESprayGenerator A(7), B(7), C(8);
  bool Differs = false;
  for (int I = 0; I < 1000; ++I) {
    const std::uint64_t V = A.Next();
    EXPECT_EQ(V, B.Next());
    Differs |= V != C.Next();
    const double U = A.Uniform();
    B.Uniform();
    EXPECT_GE(U, 0.0);
    EXPECT_LT(U, 1.0);
    EXPECT_LT(A.Below(13), 13u);
    B.Below(13);
  }
  EXPECT_TRUE(Differs);
  // Reseeding after a thousand rounds must leave nothing of the earlier state behind: A has to
  // continue like a newly made generator.
  A.Seed(7);
  TIESprayGenerator Fresh(7);
  EXPECT_EQ(A.Next(), Fresh.Next());
}

// ---- straight runs of dabs ----

std::vector<TPoint> DabsOf(TPoint From, TPoint To, int Spacing, int Size, const TRect& Clip) {
  std::vector<TPoint> Dabs;
  // Keeps the order of the visits. From itself gets no dab; the run begins one step after it and
  // ends on To. Size matters here just for which dabs reach Clip.
  ForEachLineDab({From, To}, Spacing, TIEDisc(Size), Clip, [&](int X, int Y) { Dabs.push_back({X, Y}); });
  return Dabs;
}

// Prints at most 40 points and then the total, which keeps the message short for runs of thousands
// of dabs.
std::string Show(const std::vector<TPoint>& Dabs) {
  std::ostringstream S;
  for (std::size_t I = 0; I < Dabs.size() && I < 40; ++I) S << "(" << Dabs[I].X << "," << Dabs[I].Y << ")";
  if (Dabs.size() > 40) S << "... " << Dabs.size() << " in all";
  return S.str();
}

// Names the first dab that differs, so long runs fail readably.
void ExpectDabs(const std::vector<TPoint>& Got, const std::vector<TPoint>& Want) {
  std::size_t I = 0;
  while (I < Got.size() && I < Want.size() && Got[I] == Want[I]) ++I;
  if (I == Got.size() && I == Want.size()) return;
  ADD_FAILURE() << "dabs differ at " << I << " of " << Got.size() << " (want " << Want.size() << ")\n got  "
                << Show(std::vector<TPoint>(Got.begin() + std::ptrdiff_t(I), Got.end())) << "\n want "
                << Show(std::vector<TPoint>(Want.begin() + std::ptrdiff_t(I), Want.end()));
}

// Judged by the box, not the disc, so a dab with just a blank box corner inside the clip counts.
// ForEachLineDab is held to this same rule in the clipping test.
bool Touches(TPoint P, int Size, const TRect& Clip) { return !TIEDisc(Size).BoxAt(P.X, P.Y).Intersected(Clip).IsEmpty(); }

TEST(LineDabs, ShortRuns) {
  struct TCase {
    TPoint From, To;
    int Spacing;
    std::vector<TPoint> Expected;
  };
  // The number of dabs is the longer axis divided by the spacing, rounded up. For length 10 and
  // spacing 3 that is 4 steps of 2.5: 2.5, 5, 7.5 and 10 become 3, 5, 8 and 10. Equal ends give
  // length 0 and so no dab.
  const TCase Cases[] = {
      {{0, 0}, {10, 0}, 2, {{2, 0}, {4, 0}, {6, 0}, {8, 0}, {10, 0}}},
      // Not a multiple of the spacing: the dabs close up evenly, halves rounded away from From.
      {{0, 0}, {10, 0}, 3, {{3, 0}, {5, 0}, {8, 0}, {10, 0}}},
      {{0, 0}, {0, -7}, 3, {{0, -2}, {0, -5}, {0, -7}}},
      {{0, 0}, {4, 2}, 1, {{1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {{3, 3}, {0, 0}, 1, {{2, 2}, {1, 1}, {0, 0}}},
      {{10, 20}, {7, 21}, 1, {{9, 20}, {8, 21}, {7, 21}}},
      // Shorter than the spacing: To still gets its dab.
      {{0, 0}, {1, 0}, 10, {{1, 0}}},
      {{5, 5}, {6, 4}, 3, {{6, 4}}},
      {{5, 5}, {5, 5}, 1, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "(" << C.From.X << "," << C.From.Y << ") -> (" << C.To.X << "," << C.To.Y
                                    << ") spacing " << C.Spacing);
    ExpectDabs(DabsOf(C.From, C.To, C.Spacing, 5, Everywhere), C.Expected);
  }
}

TEST(LineDabs, SpacingBelowOneCountsAsOne) {
  // IntMin has no positive counterpart in int, so code that negated the spacing would overflow on
  // it.
  for (int Spacing : {0, -1, -100, IntMin}) {
    SCOPED_TRACE(Spacing);
    ExpectDabs(DabsOf({0, 0}, {1, 0}, Spacing, 3, Everywhere), {{1, 0}});
    // Three steps of 1 along x; y passes 1/3, 2/3 and 1, which round to 0, 1 and 1.
    ExpectDabs(DabsOf({0, 0}, {-3, 1}, Spacing, 3, Everywhere), {{-1, 0}, {-2, 1}, {-3, 1}});
  }
}

// The lines the property tests below walk: every octant, steep and shallow, short and long.
struct TLine {
  TPoint From, To;
  int Spacing;
};
// These lines start at the origin, which the mirroring test takes for granted by walking from {0,
// 0} instead of From. Keep the ends apart too: a line of length 0 has no dabs, and the spacing
// test calls back() on the list.
const TLine Lines[] = {
    {{0, 0}, {100, 0}, 1},   {{0, 0}, {100, 37}, 3},   {{0, 0}, {37, 100}, 4},   {{0, 0}, {-100, 37}, 2},
    {{0, 0}, {-37, -100}, 5}, {{0, 0}, {100, -100}, 7}, {{0, 0}, {1, 99}, 1},     {{0, 0}, {99, 1}, 1},
    {{0, 0}, {13, 6}, 2},    {{0, 0}, {1000, 999}, 25}, {{0, 0}, {-7, 3}, 10},    {{0, 0}, {2, 1}, 1},
};

TEST(LineDabs, SpacedEvenlyEndingAtTo) {
  for (const TLine& L : Lines) {
    SCOPED_TRACE(testing::Message() << "to (" << L.To.X << "," << L.To.Y << ") spacing " << L.Spacing);
    const std::vector<TPoint> Dabs = DabsOf(L.From, L.To, L.Spacing, 3, Everywhere);
    const int DX = L.To.X - L.From.X, DY = L.To.Y - L.From.Y;
    // Length along the longer axis, not the Euclidean length; spacing is measured the same way.
    const int Length = std::max(std::abs(DX), std::abs(DY));
    // Division rounded up: length 100 with spacing 3 gives 102 / 3 = 34 dabs. The next check reads
    // the last dab, so a wrong count has to stop the test.
    ASSERT_EQ(int(Dabs.size()), (Length + L.Spacing - 1) / L.Spacing);
    EXPECT_EQ(Dabs.back(), L.To);
    TPoint Prev = L.From;
    for (std::size_t I = 0; I < Dabs.size(); ++I) {
      const TPoint P = Dabs[I];
      // With 34 dabs over 100 pixels the ideal step is about 2.94, which rounding turns into 2 or
      // 3: never 0, and never more than the spacing.
      const int Step = std::max(std::abs(P.X - Prev.X), std::abs(P.Y - Prev.Y));
      EXPECT_GE(Step, 1) << "dab " << I;
      EXPECT_LE(Step, L.Spacing) << "dab " << I;
      // Each dab is the nearest pixel to its point on the line.
      const double T = double(I + 1) / double(Dabs.size());
      EXPECT_LE(std::abs(P.X - (L.From.X + DX * T)), 0.5) << "dab " << I;
      EXPECT_LE(std::abs(P.Y - (L.From.Y + DY * T)), 0.5) << "dab " << I;
      Prev = P;
    }
  }
}

// Holds because halves are rounded away from From. On the way to (2, 1) the first point is (1,
// 0.5) and becomes (1, 1); flipped it must become (1, -1), whereas rounding halves upwards would
// give (1, 0).
TEST(LineDabs, MirroredAndMovedRunsMirrorAndMove) {
  for (const TLine& L : Lines) {
    SCOPED_TRACE(testing::Message() << "to (" << L.To.X << "," << L.To.Y << ") spacing " << L.Spacing);
    const std::vector<TPoint> Base = DabsOf({0, 0}, L.To, L.Spacing, 3, Everywhere);
    struct TMap {
      const char* Name;
      TPoint (*Apply)(TPoint);
    };
    const TMap Maps[] = {
        {"flip x", [](TPoint P) { return TPoint(-P.X, P.Y); }},
        {"flip y", [](TPoint P) { return TPoint(P.X, -P.Y); }},
        {"turn half", [](TPoint P) { return TPoint(-P.X, -P.Y); }},
        {"swap axes", [](TPoint P) { return TPoint(P.Y, P.X); }},
        {"move", [](TPoint P) { return TPoint(P.X + 1234, P.Y - 777); }},
    };
    for (const TMap& M : Maps) {
      SCOPED_TRACE(M.Name);
      std::vector<TPoint> Expected;
      for (TPoint P : Base) Expected.push_back(M.Apply(P));
      ExpectDabs(DabsOf(M.Apply({0, 0}), M.Apply(L.To), L.Spacing, 3, Everywhere), Expected);
    }
  }
}

TEST(LineDabs, ReversedRunCoversTheSamePoints) {
  // With an odd number of steps no point falls half-way between pixels, so the way back is the
  // same dabs with the ends swapped.
  const TLine Odd[] = {{{0, 0}, {9, 4}, 3}, {{3, -2}, {-20, 7}, 1}, {{0, 0}, {5, 5}, 1}, {{-40, 11}, {60, -30}, 4}};
  for (const TLine& L : Odd) {
    SCOPED_TRACE(testing::Message() << "(" << L.From.X << "," << L.From.Y << ") -> (" << L.To.X << "," << L.To.Y
                                    << ")");
    std::vector<TPoint> There = DabsOf(L.From, L.To, L.Spacing, 3, Everywhere);
    std::vector<TPoint> Back = DabsOf(L.To, L.From, L.Spacing, 3, Everywhere);
    ASSERT_EQ(There.size() % 2, 1u);
    // A run leaves out its From and includes its To. Swapping To for From at the front gives the
    // points the reverse run visits, once that run is turned round.
    There.pop_back();
    There.insert(There.begin(), L.From);
    std::reverse(Back.begin(), Back.end());
    ExpectDabs(Back, There);
  }
}

// Clipping must not change which dabs land: the clipped run is the unclipped run less the dabs that
// cannot reach the clip.
TEST(LineDabs, ClippedRunEqualsTheFullRunInsideTheClip) {
  const TRect Clips[] = {{0, 0, 1920, 1080}, {100, 100, 150, 130}, {-50, -50, -40, 300}, {0, 0, 1, 1}};
  // The fixed seed makes the random lines repeat from run to run, so a failure can be reproduced.
  TIESprayGenerator Random(2024);
  // Both bounds are inclusive, hence the + 1; Lo must not exceed Hi.
  auto Coord = [&](int Lo, int Hi) { return Lo + int(Random.Below(std::uint64_t(Hi - Lo + 1))); };
  int Compared = 0, Visited = 0;
  for (const TRect& Clip : Clips) {
    for (int I = 0; I < 150; ++I) {
      // Most lines pass through a point near the clip, some of them nearly level or upright so
      // that they graze its edges; every fourth goes anywhere and mostly misses.
      const TPoint Near(Coord(Clip.Left - 30, Clip.Right + 30), Coord(Clip.Top - 30, Clip.Bottom + 30));
      TPoint From(Coord(-3000, 5000), Coord(-3000, 4000));
      if (I % 4 == 1) From.Y = Near.Y + Coord(-4, 4);
      if (I % 4 == 2) From.X = Near.X + Coord(-4, 4);
      const int Beyond = Coord(0, 2);
      // Extends the line from From through Near. Beyond = 0 ends it at Near, 1 goes as far again
      // on the other side, and 2 twice as far: with From.X = 0 and Near.X = 100, To.X is 100, 200
      // or 300.
      TPoint To(Near.X + (Near.X - From.X) * Beyond, Near.Y + (Near.Y - From.Y) * Beyond);
      if (I % 4 == 3) To = TPoint(Coord(-3000, 5000), Coord(-3000, 4000));
      const int Spacing = Coord(1, 12);
      const int Size = Coord(1, 40);
      SCOPED_TRACE(testing::Message() << "clip (" << Clip.Left << "," << Clip.Top << "," << Clip.Right << ","
                                      << Clip.Bottom << ") from (" << From.X << "," << From.Y << ") to (" << To.X
                                      << "," << To.Y << ") spacing " << Spacing << " size " << Size);
      std::vector<TPoint> Expected;
      // The unclipped walk filtered by Touches is the standard. Order counts as well, so clipping
      // may drop dabs but not move or reorder the rest.
      for (TPoint P : DabsOf(From, To, Spacing, Size, Everywhere))
        if (Touches(P, Size, Clip)) Expected.push_back(P);
      ExpectDabs(DabsOf(From, To, Spacing, Size, Clip), Expected);
      ++Compared;
      Visited += !Expected.empty();
    }
    // Long lines crossing, at a slant of 1 in 40, the line where dabs start to reach the clip:
    // the first dab that reaches it is the one the narrowing most easily cuts off.
    const int CX = Clip.Left + Clip.Width() / 2, CY = Clip.Top + Clip.Height() / 2;
    for (int Size : {1, 2, 5, 10}) {
      const TIEDisc Disc(Size);
      // The outermost centres whose box still meets the clip. Size 5 has Lo = -2 and Hi = 2, so
      // for a clip with Top 100 and Bottom 130 the first centre row is 98, reaching down to 100,
      // and the last is 131, reaching up to 129.
      const int FirstY = Clip.Top - Disc.Hi, LastY = Clip.Bottom - 1 - Disc.Lo, FirstX = Clip.Left - Disc.Hi;
      // Shifts the line by a pixel either way, so that it crosses the limit slightly before, at
      // and slightly after its midpoint.
      for (int Off = -1; Off <= 1; ++Off) {
        // Three slanted lines: rightwards across the upper limit, leftwards across the lower one,
        // and upwards across the left one. Both directions matter because the cut can fall at the
        // start or at the end of the kept stretch.
        const TPoint Ends[][2] = {{{CX - 6000, FirstY + Off - 150}, {CX + 6000, FirstY + Off + 150}},
                                  {{CX + 6000, LastY + Off - 150}, {CX - 6000, LastY + Off + 150}},
                                  {{FirstX + Off - 150, CY + 6000}, {FirstX + Off + 150, CY - 6000}}};
        for (const auto& E : Ends) {
          SCOPED_TRACE(testing::Message() << "edge line (" << E[0].X << "," << E[0].Y << ") to (" << E[1].X << ","
                                          << E[1].Y << ") size " << Size);
          std::vector<TPoint> Expected;
          for (TPoint P : DabsOf(E[0], E[1], 1, Size, Everywhere))
            if (Touches(P, Size, Clip)) Expected.push_back(P);
          ExpectDabs(DabsOf(E[0], E[1], 1, Size, Clip), Expected);
        }
      }
    }
  }
  // The random lines must have crossed the clips often enough to mean something.
  EXPECT_GT(Visited, Compared / 3);
}

// Ends billions of pixels apart: only the dabs that can reach the clip are visited, so the
// run costs what the clip holds. The expected dabs follow from the line's equation.
TEST(LineDabs, FarApartEndsVisitOnlyTheDabsNearTheClip) {
  const TRect Screen{0, 0, 1920, 1080};
  struct TCase {
    const char* Name;
    TPoint From, To;
    int Spacing, Size;
    TRect Clip;
    std::vector<TPoint> Expected;
  };
  std::vector<TCase> Cases;
  {
    // x = -2e9 + 2i, y = 5 + i / 1e9 rounded: 6 all across the screen.
    TCase C{"level, left to right", {-2000000000, 5}, {2000000000, 7}, 2, 10, Screen, {}};
    // Size 10 reaches 5 pixels left and 4 right. The first centre to touch column 0 is therefore
    // -4, and the last to touch column 1919 is 1924. Here i is close to 1e9, so y is within a hair
    // of 6.
    for (int X = -4; X <= 1924; X += 2) C.Expected.push_back({X, 6});
    Cases.push_back(C);
    TCase Back{"level, right to left", {2000000000, 7}, {-2000000000, 5}, 2, 10, Screen, {}};
    for (int X = 1924; X >= -4; X -= 2) Back.Expected.push_back({X, 6});
    Cases.push_back(Back);
  }
  {
    TCase C{"level, small clip", {-2000000000, 5}, {2000000000, 7}, 2, 10, {100, 0, 104, 20}, {}};
    // The same reach around columns 100 to 103: from 100 - 4 = 96 to 103 + 5 = 108.
    for (int X = 96; X <= 108; X += 2) C.Expected.push_back({X, 6});
    Cases.push_back(C);
  }
  {
    TCase C{"upright, whole int range", {7, IntMin}, {7, IntMax}, 1, 1, Screen, {}};
    // The ends are 4294967295 apart, more than int can hold, so a difference taken in int would
    // overflow. A size 1 dab reaches its own pixel alone, which leaves rows 0 to 1079.
    for (int Y = 0; Y < 1080; ++Y) C.Expected.push_back({7, Y});
    Cases.push_back(C);
  }
  {
    TCase C{"diagonal, corner to corner of int", {IntMin, IntMin}, {IntMax, IntMax}, 1, 1, Screen, {}};
    // Stops at 1079 because the diagonal leaves through the bottom of the screen before it gets to
    // the right edge.
    for (int I = 0; I < 1080; ++I) C.Expected.push_back({I, I});
    Cases.push_back(C);
  }
  // Size 5 reaches 2 rows down, from -10 to -8, so no dab on this line touches the screen.
  Cases.push_back({"level, passing above", {-2000000000, -10}, {2000000000, -10}, 1, 5, Screen, {}});
  Cases.push_back({"pointing away", {-10, 500}, {IntMin, 500}, 1, 5, Screen, {}});
  // x + y = -3 all along: a size 3 dab never reaches the corner pixel, a size 5 one does twice.
  Cases.push_back({"diagonal past the corner", {-2000000000, 1999999997}, {2000000000, -2000000003}, 1, 3, Screen, {}});
  // To reach pixel (0, 0), both coordinates of the centre must be at least -2 for size 5. With a
  // sum of -3 that leaves (-2, -1) and (-1, -2). Size 3 would need at least -1 in both, a sum of
  // -2 or more, so it never gets there.
  Cases.push_back({"diagonal grazing the corner", {-2000000000, 1999999997}, {2000000000, -2000000003}, 1, 5, Screen,
                   {{-2, -1}, {-1, -2}}});
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Counts the visits apart from the list, whose length is capped so that a walk over billions
    // of dabs would not use up memory. Calls then still shows dabs beyond the cap.
    int Calls = 0;
    std::vector<TPoint> Dabs;
    ForEachLineDab({C.From, C.To}, C.Spacing, TIEDisc(C.Size), C.Clip, [&](int X, int Y) {
      ++Calls;
      if (Dabs.size() < 100000) Dabs.push_back({X, Y});
    });
    EXPECT_EQ(Calls, int(C.Expected.size()));
    ExpectDabs(Dabs, C.Expected);
  }
}

}  // namespace
