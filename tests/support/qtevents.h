// SPDX-License-Identifier: MIT
// Qt events into a widget as the window system delivers them, and the paints that come back.
// Shared by the tests and the benchmarks; no test library, so that the start-up probe links only
// what the program links.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QWidget>

namespace Send {

// Positions are logical, as Qt events carry them.
void Mouse(QWidget* To, QEvent::Type Type, QPointF At, Qt::MouseButton Button, Qt::MouseButtons Held,
           Qt::KeyboardModifiers Keys = Qt::NoModifier);
// The left button.
void Press(QWidget* To, QPointF At, Qt::KeyboardModifiers Keys = Qt::NoModifier);
void Move(QWidget* To, QPointF At, Qt::KeyboardModifiers Keys = Qt::NoModifier);
void Release(QWidget* To, QPointF At, Qt::KeyboardModifiers Keys = Qt::NoModifier);
// One roll of the wheel over the widget's centre; 120 is a notch, positive is away from the user.
void Wheel(QWidget* To, int AngleDelta);
// A key pressed and released with the modifiers held.
void Key(QWidget* To, int Key, Qt::KeyboardModifiers Keys = Qt::NoModifier);

}  // namespace Send

// Counts the paint events a widget receives; it lives as long as the widget.
class TPaintCounter : public QObject {
 public:
  explicit TPaintCounter(QWidget* Watched);
  int Count() const { return FCount; }
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  int FCount = 0;
};
