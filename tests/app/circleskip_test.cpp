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

static void PrintTo(const TOctantStep& S, std::ostream* Out) { *Out << "x " << S.x << ", y " << S.y << ", d " << S.d; }

namespace {

// The walk as the circle takes it, every step.
struct TWalk {
  explicit TWalk(std::int64_t Radius) : At{0, Radius, 3 - 2 * Radius} {}
  explicit TWalk(TOctantStep From) : At(From) {}
  bool Going() const { return At.y > At.x; }
  void Step() {
    if (At.d < 0) {
      At.d += 4 * At.x + 6;
    } else {
      At.d += 4 * (At.x - At.y) + 10;
      --At.y;
    }
    ++At.x;
  }
  TOctantStep At;
};

std::int64_t OctantEndLessMargin(std::int64_t Radius) { return std::int64_t(Radius / std::numbers::sqrt2) - 8; }

bool AnyPointShown(int cx, int cy, const TOctantStep& S, const TRect& Shown) {
  for (std::int64_t SX : {-1, 1})
    for (std::int64_t SY : {-1, 1})
      for (auto [X, Y] : {std::pair{SX * S.x, SY * S.y}, std::pair{SX * S.y, SY * S.x}}) {
        const std::int64_t PX = cx + X, PY = cy + Y;
        if (PX >= Shown.Left && PX < Shown.Right && PY >= Shown.Top && PY < Shown.Bottom) return true;
      }
  return false;
}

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
    const std::int64_t End = OctantEndLessMargin(R.Radius);
    for (TWalk Walk(R.Radius); Walk.At.x <= End; Walk.Step())
      if (Walk.At.x % R.Every == 0 && OctantStepAt(R.Radius, Walk.At.x) != Walk.At) {
        ADD_FAILURE() << "at step " << Walk.At.x << ": " << testing::PrintToString(OctantStepAt(R.Radius, Walk.At.x))
                      << ", the walk: " << testing::PrintToString(Walk.At);
        break;
      }
  }
}

// Radii past the step-by-step walk's reach: the walk from a computed step keeps meeting the
// computed steps, up to the end of the octant.
TEST(CircleSkipTest, StepAtAgreesWithTheWalkOnTheLargestRadii) {
  for (std::int64_t Radius : {std::int64_t(1) << 30, std::int64_t(std::numeric_limits<int>::max())}) {
    const std::int64_t End = OctantEndLessMargin(Radius);
    EXPECT_EQ(OctantStepAt(Radius, 0), TWalk(Radius).At);
    for (std::int64_t From : {std::int64_t(0), std::int64_t(1000000), Radius / 2, End - 5000}) {
      SCOPED_TRACE(testing::Message() << "radius " << Radius << " from step " << From);
      TWalk Walk(OctantStepAt(Radius, From));
      for (int K = 0; K < 5000; ++K) {
        Walk.Step();
        if (OctantStepAt(Radius, Walk.At.x) != Walk.At) {
          ADD_FAILURE() << "at step " << Walk.At.x;
          break;
        }
      }
    }
  }
}

// The walk the circle takes, jumping where it may, against the walk that takes every step.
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
  std::int64_t Asked = 0, Walked = 0;
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    // The jumping walk: where it stood, in order, and whether it took that step one by one. As
    // the circle does, it asks again only after the calm steps an answer promised, and each of
    // those steps must indeed have had itself for an answer.
    std::vector<std::pair<TOctantStep, bool>> Stood;
    std::int64_t AskAt = 0;
    for (TWalk Walk(R.Radius); Walk.Going();) {
      std::int64_t Calm = 0;
      const TOctantStep To = SkipInvisible(R.CenterX, R.CenterY, R.Radius, Walk.At, R.Shown, &Calm);
      Stood.push_back({Walk.At, To.x == Walk.At.x});
      if (Walk.At.x < AskAt) {
        EXPECT_EQ(To, Walk.At) << "a calm step jumps";
        Walk.Step();
        continue;
      }
      ++Asked;
      if (To.x > Walk.At.x) {
        Walk.At = To;
      } else {
        AskAt = Walk.At.x + 1 + Calm;
        Walk.Step();
      }
    }
    Walked += std::int64_t(Stood.size());
    EXPECT_LE(std::count_if(Stood.begin(), Stood.end(), [](const auto& S) { return S.second; }), R.MostWalked);

    std::int64_t Shown = 0;
    auto Next = Stood.begin();
    for (TWalk Walk(R.Radius); Walk.Going(); Walk.Step()) {
      const bool StoodHere = Next != Stood.end() && Next->first.x == Walk.At.x;
      if (StoodHere) {
        EXPECT_EQ(Next->first, Walk.At) << "landed off the walk";
      }
      if (AnyPointShown(R.CenterX, R.CenterY, Walk.At, R.Shown)) {
        ++Shown;
        EXPECT_TRUE(StoodHere && Next->second) << "jumped over shown step " << Walk.At.x;
      }
      if (StoodHere) ++Next;
    }
    EXPECT_EQ(Next, Stood.end()) << "stood beyond the walk's end";
    if (!R.Shown.IsEmpty() && R.MostWalked > 100) {
      EXPECT_GT(Shown, 0) << "the row shows nothing";
    }
  }
  EXPECT_LT(Asked * 10, Walked) << "asked at most steps";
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
