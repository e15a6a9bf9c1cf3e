// SPDX-License-Identifier: MIT
// The circle's jump over invisible stretches, held against the octant walk taken one step at a
// time: it lands exactly where the walk stands and passes no step that shows a point.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "circleskip.h"
#include "support/coretest.h"
#include "support/referencecircle.h"

static void PrintTo(const TOctantStep& S, std::ostream* Out) { *Out << "x " << S.x << ", y " << S.y << ", d " << S.d; }

namespace {

// The reference walk's state as the program keeps it.
TOctantStep At(const TReferenceWalk& W) { return {W.x, W.y, W.d}; }
TReferenceWalk WalkFrom(const TOctantStep& S) { return TReferenceWalk(S.x, S.y, S.d); }

}  // namespace

TEST(CircleSkipTest, StepAtIsWhereTheWalkStands) {
  struct Row {
    std::int64_t Radius;
    std::int64_t Every;  // which steps to compare
  };
  const Row Rows[] = {{1, 1},    {3, 1},     {10, 1},        {99, 1},         {200, 1},
                      {2200, 1}, {46341, 7}, {3000960, 101}, {30000001, 2999}};
  for (const Row& R : Rows) {
    SCOPED_TRACE(testing::Message() << "radius " << R.Radius);
    const std::int64_t End = OctantStepReach(R.Radius);
    for (TReferenceWalk Walk(R.Radius); Walk.x <= End; Walk.Step())
      if (Walk.x % R.Every == 0 && OctantStepAt(R.Radius, Walk.x) != At(Walk)) {
        ADD_FAILURE() << "at step " << Walk.x << ": " << testing::PrintToString(OctantStepAt(R.Radius, Walk.x))
                      << ", the walk: " << testing::PrintToString(At(Walk));
        break;
      }
  }
}

// Radii past the step-by-step walk's reach: the walk from a computed step keeps meeting the
// computed steps, up to the end of the octant.
TEST(CircleSkipTest, StepAtAgreesWithTheWalkOnTheLargestRadii) {
  for (std::int64_t Radius : {std::int64_t(1) << 30, std::int64_t(std::numeric_limits<int>::max())}) {
    const std::int64_t End = OctantStepReach(Radius);
    EXPECT_EQ(OctantStepAt(Radius, 0), At(TReferenceWalk(Radius)));
    for (std::int64_t From : {std::int64_t(0), std::int64_t(1000000), Radius / 2, End - 5000}) {
      SCOPED_TRACE(testing::Message() << "radius " << Radius << " from step " << From);
      TReferenceWalk Walk = WalkFrom(OctantStepAt(Radius, From));
      for (int K = 0; K < 5000; ++K) {
        Walk.Step();
        if (OctantStepAt(Radius, Walk.x) != At(Walk)) {
          ADD_FAILURE() << "at step " << Walk.x;
          break;
        }
      }
    }
  }
}

// The walk the circle takes, jumping where it may, against the walk that takes every step: it
// lands on the walk, passes no step that shows a point, and keeps the dot phase the walk would
// have.
TEST(CircleSkipTest, JumpsPassNoShownStepAndLandOnTheWalk) {
  const TRect Image{0, 0, 1920, 1080};
  struct Row {
    const char* Name;
    int CenterX, CenterY, Radius;
    TRect Shown;
    std::int64_t MostWalked;  // steps the jumping walk may take one by one
  };
  const Row Rows[] = {
      {"an arc through the image from far to the left", -3000000, 540, 3000960, Image, 2000},
      {"an arc along the image's bottom from far above", 960, -2000000, 2001000, Image, 2000},
      {"an arc through one corner", -1500000, -1500000, 2121900, Image, 2000},
      {"a circle around the whole image", 960, 540, 300000, Image, 100},
      {"nothing shown", 0, 0, 1000000, TRect(), 100},
      {"a circle inside the view", 500, 300, 250, {0, 0, 1065, 590}, 200},
      {"a circle crossing the view's edge", 1060, 300, 400, {0, 0, 1065, 590}, 300},
      {"an arc through the view's left side", 1060, 300, 1000, {0, 0, 1065, 590}, 500},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    // The jumping walk as the circle takes it: where it stood, in order, with its phase, and
    // whether it took that step one by one.
    struct TStood {
      TOctantStep At;
      int Phase;
      bool Walked;
    };
    std::vector<TStood> Stood;
    TCircleSkip Skip(R.CenterX, R.CenterY, R.Radius, R.Shown);
    std::int64_t x = 0, y = R.Radius, d = 3 - 2 * std::int64_t(R.Radius);
    int Phase = 0;
    while (y > x) {
      const TOctantStep Was{x, y, d};
      if (Skip.Jump(x, y, d, Phase)) {
        Stood.push_back({Was, -1, false});
        continue;
      }
      Stood.push_back({Was, Phase, true});
      TReferenceWalk Walk = WalkFrom(Was);
      Walk.Step();
      x = Walk.x, y = Walk.y, d = Walk.d;
      Phase = (Phase + 1) % 3;
    }
    EXPECT_LE(std::count_if(Stood.begin(), Stood.end(), [](const TStood& S) { return S.Walked; }), R.MostWalked);

    std::int64_t Shown = 0;
    auto Next = Stood.begin();
    int WalkPhase = 0;
    for (TReferenceWalk Walk(R.Radius); Walk.Going(); Walk.Step(), WalkPhase = (WalkPhase + 1) % 3) {
      const bool StoodHere = Next != Stood.end() && Next->At.x == Walk.x;
      if (StoodHere) {
        EXPECT_EQ(Next->At, At(Walk)) << "landed off the walk";
        if (Next->Walked) {
          EXPECT_EQ(Next->Phase, WalkPhase) << "the dot phase at step " << Walk.x;
        }
      }
      if (AnyPointShown(R.CenterX, R.CenterY, Walk.x, Walk.y, R.Shown)) {
        ++Shown;
        EXPECT_TRUE(StoodHere && Next->Walked) << "jumped over shown step " << Walk.x;
      }
      if (StoodHere) ++Next;
    }
    EXPECT_EQ(Next, Stood.end()) << "stood beyond the walk's end";
    if (!R.Shown.IsEmpty() && R.MostWalked > 100) {
      EXPECT_GT(Shown, 0) << "the row shows nothing";
    }
  }
}

TEST(CircleSkipTest, StepsUntilVisibleIsTheNearestPointsDistance) {
  const TRect Shown{0, 0, 100, 50};
  struct Row {
    int CenterX, CenterY;
    std::int64_t a, b;
    std::int64_t Steps;
  };
  const Row Rows[] = {
      {50, 25, 0, 10, 0},           // inside
      {-10, 25, 0, 5, 5},           // (cx + b, cy) is 5 columns short of the left edge
      {150, 25, 0, 20, 31},         // (cx - b, cy) = (130, 25): 31 columns past the last one
      {50, -100, 3, 40, 60},        // rows: the nearest point (50 ± 3, -60)
      {-1000, -1000, 10, 20, 990},  // off the corner: the larger of the two gaps
      {0, 0, 0, 0, 0},
  };
  for (const Row& R : Rows)
    EXPECT_EQ(StepsUntilVisible(R.CenterX, R.CenterY, R.a, R.b, Shown), R.Steps)
        << R.CenterX << "," << R.CenterY << " a " << R.a << " b " << R.b;
  EXPECT_GT(StepsUntilVisible(0, 0, 0, 0, TRect()), std::int64_t(1) << 60) << "nothing shown is never reached";
}

// The closed form the random runs check circles against, held to the plain walk and to the
// circle's worked figures, so that it cannot drift into agreeing with a wrong program.
TEST(CircleModelTest, MatchesThePlainWalkAndTheWorkedFigures) {
  struct Row {
    int Radius;
    std::vector<TPoint> Stamps;  // about (0, 0), everything shown
  };
  const auto Eight = [](int A, int B) {
    return std::vector<TPoint>{{A, B}, {-A, B}, {A, -B}, {-A, -B}, {B, A}, {-B, A}, {B, -A}, {-B, -A}};
  };
  const auto Join = [](std::vector<TPoint> A, const std::vector<TPoint>& B) {
    for (const TPoint& P : B) A.push_back(P);
    return A;
  };
  const Row Rows[] = {
      {0, {}}, {1, {}}, {2, {}}, {3, Eight(2, 2)}, {4, Eight(2, 3)}, {10, Join(Eight(2, 10), Eight(5, 9))},
      {20, Join(Join(Join(Eight(2, 20), Eight(5, 19)), Join(Eight(8, 18), Eight(11, 17))), Eight(14, 14))},
  };
  const TRect Everywhere(-100, -100, 100, 100);
  for (const Row& R : Rows) EXPECT_EQ(TCircleModel(R.Radius).Stamps({0, 0}, Everywhere), R.Stamps) << "radius " << R.Radius;
  // Every radius up to 3000, whole and cut by a rectangle off centre.
  const TRect Cut(-700, 150, 1300, 900);
  for (int Radius = 0; Radius <= 3000; ++Radius) {
    ASSERT_EQ(TCircleModel(Radius).Stamps({-40, 60}, Cut), ReferenceStamps(-40, 60, Radius, Cut)) << "radius " << Radius;
    ASSERT_EQ(TCircleModel(Radius).Stamps({5, 5}, {-4000, -4000, 4000, 4000}),
              ReferenceStamps(5, 5, Radius, {-4000, -4000, 4000, 4000}))
        << "radius " << Radius;
  }
}
