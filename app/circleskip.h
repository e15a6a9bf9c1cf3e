// SPDX-License-Identifier: MIT
// The dotted circle's walk, jumped over the stretches where no mirrored point can be seen. A
// press lands on the image, so a hand-drawn radius stays below about 2,200 and a zoomed-in view
// saves only short walks; anchors far apart, passed in directly, would walk billions of steps
// that stamp nothing.
#pragma once

#include <cstdint>

#include "vcl/types.h"

// Where the octant walk stands: x steps from (0, Radius), y the other coordinate, d the decision
// value there. 64-bit: the decision value of a huge radius outgrows int.
struct TOctantStep {
  std::int64_t x = 0, y = 0, d = 0;
  friend bool operator==(const TOctantStep&, const TOctantStep&) = default;
};

// The walk's decision value at (x, y): 2(x + 1)^2 + y^2 + (y - 1)^2 - 2r^2, for 0 <= x, y <= r.
std::int64_t OctantDecision(std::int64_t Radius, std::int64_t x, std::int64_t y);

// The walk after x steps, without walking them; exact while the arc is flatter than the
// diagonal, so only well before the octant's end.
TOctantStep OctantStepAt(std::int64_t Radius, std::int64_t x);

// Steps before any of the eight points mirrored from (a, b) about the centre can lie in Shown:
// none of their coordinates moves by more than one a step.
std::int64_t StepsUntilVisible(int CenterX, int CenterY, std::int64_t a, std::int64_t b, const TRect& Shown);

// OctantStepAt is exact up to this step, ReachMargin steps before the walk meets the diagonal.
std::int64_t OctantStepReach(std::int64_t Radius);
// Near the diagonal the arc is nearly as steep as it; the walk takes those few steps itself
// rather than trust the closed form there.
constexpr std::int64_t ReachMargin = 8;

// Where the walk at From may go on from without passing a step that could stamp a point in
// Shown: From itself unless a stretch longer than ShortWalk lies ahead that stamps nothing, and
// only to a step more than LandingMargin above the diagonal. Calm, when given, is set to how
// many of the steps after From would surely get their own step back, so the walk need not ask
// there.
TOctantStep SkipInvisible(int CenterX, int CenterY, int Radius, const TOctantStep& From, const TRect& Shown,
                          std::int64_t* Calm = nullptr);
// A shorter stretch is walked: the jump's square root and settling cost more than its steps. It
// also sets how long one answer keeps the walk from asking again.
constexpr std::int64_t ShortWalk = 64;
// A jump lands more than this far above the diagonal, so the walk takes its end, and the last
// step where y meets x, itself. ReachMargin already keeps every jump well above it, so today it
// refuses none; it holds the end should that margin shrink.
constexpr std::int64_t LandingMargin = 4;

// The circle's jumps over what the view cannot show, for one walk: asked at each step, it jumps
// only where a jump can come, and says nothing new on the steps an answer showed to be calm.
class TCircleSkip {
 public:
  TCircleSkip(int CenterX, int CenterY, int Radius, const TRect& Shown)
      : FCenterX(CenterX), FCenterY(CenterY), FRadius(Radius), FShown(Shown) {}
  // Moves the walk at x, y, d past a long stretch that stamps nothing in Shown, and the dot
  // phase (the steps since the last stamp, 0 to 2) as if each skipped step had been walked.
  // False, and nothing moved, where the walk must take this step itself.
  // Inline: the walk asks at every step, and most steps answer here.
  bool Jump(std::int64_t& x, std::int64_t& y, std::int64_t& d, int& Phase) {
    return x >= FAskAt && JumpFrom(x, y, d, Phase);
  }

 private:
  bool JumpFrom(std::int64_t& x, std::int64_t& y, std::int64_t& d, int& Phase);
  int FCenterX, FCenterY, FRadius;
  TRect FShown;
  // The first step from which a jump may come.
  std::int64_t FAskAt = 0;
};
