// SPDX-License-Identifier: MIT
// Records the rectangles a bitmap or the brush tool reports as changed.
#pragma once

#include <vector>

#include "imageview/damage.h"

struct TDamageLog : TIEDamageSink {
  std::vector<TRect> Rects;
  void Damaged(const TRect& Bmp) override { Rects.push_back(Bmp); }
  // What was reported since the last call, as one rectangle.
  TRect Take() {
    TRect All;
    for (const TRect& R : Rects) All = All.United(R);
    Rects.clear();
    return All;
  }
};
