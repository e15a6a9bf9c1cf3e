// SPDX-License-Identifier: MIT
// One user action on the form, as the random runs draw it, send it and print it when a run fails.
#pragma once

#include <QKeySequence>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>

#include "vcl/types.h"

// Where an action happens, resolved against the form as it is at that moment, so that a shrunk
// run still aims at the same kind of place.
struct TWhere {
  enum TKind { InView, Origin, BitmapEdge, Far } Kind = InView;
  int A = 0;
  int B = 0;
};

struct TAction {
  // A double click's second press comes as a double-click event, which a widget takes as a press.
  // Shape is the form's own LinePoint called with a point: the only way to anchors far apart, which
  // presses (they must reach the bitmap) never give.
  enum TKind { Press, DoubleClick, Move, Release, Wheel, Resize, MoveWindow, Key, Shape } Kind = Press;
  TWhere Where;
  int Keys = 0;                 // Qt::KeyboardModifiers
  int Button = Qt::LeftButton;  // the button of a press or release; Move: the buttons held; Shape: 1 circle
  int Value = 0;                // wheel delta, width, window x, key code; Shape: far x code, 0 for Where
  int Value2 = 0;               // height, window y; Shape: far y code
};

// Shape's far bitmap coordinates: ±3·10^(|code|-1), and the ends of int at ±11.
inline int FarCoordinate(int Code) {
  if (Code == 0) return 0;
  if (std::abs(Code) >= 11) return Code < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  return SaturateToInt((Code < 0 ? -3.0L : 3.0L) * std::pow(10.0L, std::abs(Code) - 1));
}

inline const char* KeysName(int Keys) {
  switch (Keys) {
    case Qt::NoModifier:
      return "plain";
    case Qt::ControlModifier:
      return "Ctrl";
    case Qt::AltModifier:
      return "Alt";
    case Qt::ControlModifier | Qt::AltModifier:
      return "Ctrl+Alt";
    case Qt::ShiftModifier:
      return "Shift";
    case Qt::ControlModifier | Qt::ShiftModifier:
      return "Ctrl+Shift";
    case Qt::AltModifier | Qt::ShiftModifier:
      return "Alt+Shift";
    default:
      return "?";
  }
}

inline std::ostream& operator<<(std::ostream& Out, const TWhere& W) {
  static const char* const Names[] = {"InView", "Origin", "BitmapEdge", "Far"};
  return Out << Names[W.Kind] << "(" << W.A << ", " << W.B << ")";
}

inline std::ostream& operator<<(std::ostream& Out, const TAction& A) {
  switch (A.Kind) {
    case TAction::Press:
      return Out << "Press(" << A.Button << ", " << KeysName(A.Keys) << ", " << A.Where << ")";
    case TAction::DoubleClick:
      return Out << "DoubleClick(" << A.Button << ", " << KeysName(A.Keys) << ", " << A.Where << ")";
    case TAction::Move:
      return Out << "Move(held " << A.Button << ", " << KeysName(A.Keys) << ", " << A.Where << ")";
    case TAction::Release:
      return Out << "Release(" << A.Button << ", " << KeysName(A.Keys) << ", " << A.Where << ")";
    case TAction::Wheel:
      return Out << "Wheel(" << A.Value << ")";
    case TAction::Resize:
      return Out << "Resize(" << A.Value << ", " << A.Value2 << ")";
    case TAction::MoveWindow:
      return Out << "MoveWindow(" << A.Value << ", " << A.Value2 << ")";
    case TAction::Key:
      return Out << "Key(" << KeysName(A.Keys) << "+" << QKeySequence(A.Value).toString().toStdString() << ")";
    case TAction::Shape:
      Out << "Shape(" << (A.Button ? "circle" : "line") << ", ";
      if (A.Value == 0) return Out << A.Where << ")";
      return Out << "bitmap " << FarCoordinate(A.Value) << ", " << FarCoordinate(A.Value2) << ")";
  }
  return Out;
}

// How a failing run prints its actions.
inline void showValue(const TAction& A, std::ostream& Out) { Out << A; }
