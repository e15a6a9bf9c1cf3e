// SPDX-License-Identifier: MIT
// The benchmarks' input: the tests' own event helpers, each followed where a row needs it by the
// paint it asked for, as a user's input and the event loop deliver them.
#pragma once

#include <QWidget>

#include "support/qtevents.h"
#include "vcl/types.h"

namespace bench {

// Sends every repaint the widgets have asked for, as the event loop does next: the paint event
// renders the damaged region into the window's backing store, which is then flushed.
void PaintPending();

// Device pixels of the view, handed to Qt as logical positions (the scale factor is 1 here).
inline void Press(QWidget* To, TPoint At, Qt::KeyboardModifiers Keys = Qt::NoModifier) {
  Send::Press(To, QPointF(At.X, At.Y), Keys);
}
inline void Move(QWidget* To, TPoint At) { Send::Move(To, QPointF(At.X, At.Y)); }
inline void Release(QWidget* To, TPoint At, Qt::KeyboardModifiers Keys = Qt::NoModifier) {
  Send::Release(To, QPointF(At.X, At.Y), Keys);
}
// A press and its release, each followed by the paint it asked for.
void Click(QWidget* To, TPoint At, Qt::KeyboardModifiers Keys = Qt::NoModifier);
// A key pressed and released, and the paint it asked for.
void Key(QWidget* To, int Key, Qt::KeyboardModifiers Keys);

}  // namespace bench
