// The real main form, created as the program creates it, shown offscreen and driven with real
// Qt events.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <ostream>
#include <vector>

#include "Unit5.h"

class FormFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A fresh form, as at start-up.
  void Restart();

  // A device-pixel point of the view as a logical position for Qt events.
  QPoint Logical(TPoint Device) const;
  // A press on the view at that device pixel, and its release, with the given keys held.
  void Press(TPoint Device, Qt::KeyboardModifiers Keys = Qt::NoModifier);
  void Release(TPoint Device, Qt::KeyboardModifiers Keys = Qt::NoModifier);
  void Click(TPoint Device, Qt::KeyboardModifiers Keys = Qt::NoModifier);
  void Drag(const std::vector<TPoint>& Path);
  void Wheel(int AngleDelta, int Times = 1);
  void Keys(int Key, Qt::KeyboardModifiers Keys);

  // Every pixel of the layer bitmap, for exact before/after comparisons.
  std::vector<TColor> Pixels() const;
  // Bitmap pixels that are not the start-up blue.
  std::vector<TPoint> Painted() const;
  int PaintEvents() const { return FPaintEvents; }

  TForm5* Form = nullptr;
  TImageEnView* Iv = nullptr;

 private:
  int FPaintEvents = 0;
  QObject* FPaintCounter = nullptr;
};

inline constexpr TColor StartBlue = 0x593905;

// Readable failures.
inline void PrintTo(const TPoint& P, std::ostream* Out) { *Out << "(" << P.X << ", " << P.Y << ")"; }
inline void PrintTo(const TRect& R, std::ostream* Out) {
  *Out << "(" << R.Left << ", " << R.Top << ", " << R.Right << ", " << R.Bottom << ")";
}
inline void PrintTo(const TColor& C, std::ostream* Out) { *Out << "$" << std::hex << C.Value << std::dec; }
