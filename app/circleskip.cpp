// SPDX-License-Identifier: MIT
#include "circleskip.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

std::int64_t OctantDecision(std::int64_t Radius, std::int64_t x, std::int64_t y) {
  // Each square fits 64 bits unsigned and the value itself is small, about 4r at most, so sums
  // taken modulo 2^64 come out exact.
  const auto Square = [](std::int64_t V) { return std::uint64_t(V) * std::uint64_t(V); };
  return std::int64_t(2 * Square(x + 1) + Square(y) + Square(y - 1) - 2 * Square(Radius));
}

TOctantStep OctantStepAt(std::int64_t Radius, std::int64_t x) {
  // The walk keeps y the largest value whose decision value one step back is negative. The
  // square root comes within a unit or two of it; the decision value settles the rest.
  const double Guess = std::sqrt(std::max(0.0, double(Radius) * double(Radius) - double(x) * double(x)));
  std::int64_t y = std::min<std::int64_t>(Radius, std::int64_t(Guess) + 2);
  while (y > 0 && OctantDecision(Radius, x - 1, y) >= 0) --y;
  while (y < Radius && OctantDecision(Radius, x - 1, y + 1) < 0) ++y;
  return {x, y, OctantDecision(Radius, x, y)};
}

std::int64_t StepsUntilVisible(int CenterX, int CenterY, std::int64_t a, std::int64_t b, const TRect& Shown) {
  if (Shown.IsEmpty()) return std::numeric_limits<std::int64_t>::max() / 4;
  const auto Gap = [](std::int64_t V, int Lo, int Hi) -> std::int64_t {
    return V < Lo ? Lo - V : (V >= Hi ? V - Hi + 1 : 0);
  };
  const auto Steps = [&](std::int64_t X, std::int64_t Y) {
    return std::max(Gap(CenterX + X, Shown.Left, Shown.Right), Gap(CenterY + Y, Shown.Top, Shown.Bottom));
  };
  std::int64_t Nearest = std::numeric_limits<std::int64_t>::max();
  for (std::int64_t SX : {-1, 1})
    for (std::int64_t SY : {-1, 1}) Nearest = std::min({Nearest, Steps(SX * a, SY * b), Steps(SX * b, SY * a)});
  return Nearest;
}

std::int64_t OctantStepReach(std::int64_t Radius) {
  return std::int64_t(double(Radius) / std::numbers::sqrt2) - ReachMargin;
}

TOctantStep SkipInvisible(int CenterX, int CenterY, int Radius, const TOctantStep& From, const TRect& Shown,
                          std::int64_t* Calm) {
  const std::int64_t Reach = OctantStepReach(Radius);
  const std::int64_t Steps = StepsUntilVisible(CenterX, CenterY, From.x, From.y, Shown);
  // A step moves no coordinate by more than one, so the steps still to go grow by one a step
  // at most: from here they stay short for a while.
  if (Calm) *Calm = std::max<std::int64_t>(0, ShortWalk - Steps);
  const std::int64_t Target = std::min(From.x + Steps, Reach);
  if (Target <= From.x + ShortWalk) return From;
  const TOctantStep To = OctantStepAt(Radius, Target);
  return To.y > To.x + LandingMargin ? To : From;
}

bool TCircleSkip::JumpFrom(std::int64_t& x, std::int64_t& y, std::int64_t& d, int& Phase) {
  std::int64_t Calm = 0;
  const TOctantStep To = SkipInvisible(FCenterX, FCenterY, FRadius, {x, y, d}, FShown, &Calm);
  if (To.x <= x) {
    FAskAt = x + 1 + Calm;
    return false;
  }
  Phase = int((Phase + (To.x - x)) % 3);
  x = To.x;
  y = To.y;
  d = To.d;
  return true;
}
