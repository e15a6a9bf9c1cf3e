// SPDX-License-Identifier: MIT
// The real main form, created as the program creates it, shown offscreen and driven with real
// Qt events.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <vector>

#include "Unit5.h"
#include "support/coretest.h"
#include "support/qtevents.h"

class FormFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A fresh form, as at start-up.
  void Restart();

  // A device-pixel point of the view as a logical position for Qt events.
  QPoint Logical(TPoint Device) const;
  // The left button on the view at a device pixel, with the given keys held.
  void Press(TPoint Device, Qt::KeyboardModifiers Keys = Qt::NoModifier);
  void Move(TPoint Device, Qt::KeyboardModifiers Keys = Qt::NoModifier);
  void Release(TPoint Device, Qt::KeyboardModifiers Keys = Qt::NoModifier);
  void Click(TPoint Device, Qt::KeyboardModifiers Keys = Qt::NoModifier);
  void Drag(const std::vector<TPoint>& Path);
  void Wheel(int AngleDelta, int Times = 1);
  void Keys(int Key, Qt::KeyboardModifiers Keys);
  // Runs the event loop until no change waits for the view's next frame (moves and wheel turns
  // wait for one), and paints what that frame handed over.
  void AwaitFrame();

  // Every pixel of the layer bitmap, for exact before/after comparisons.
  std::vector<TColor> Pixels() const;
  // Bitmap pixels that are not the start-up blue.
  std::vector<TPoint> Painted() const;
  int PaintEvents() const { return FPaintCounter->Count(); }

  TForm5* Form = nullptr;
  TImageEnView* Iv = nullptr;

 private:
  TPaintCounter* FPaintCounter = nullptr;  // goes with the view
};

inline constexpr TColor StartBlue = 0x593905;
