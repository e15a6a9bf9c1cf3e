// Real Qt events into a widget, and the paint they ask for, as a user's input and the event loop
// deliver them. No test library: the start-up probe links only what the program links.
#pragma once

#include <QWidget>

#include "vcl/types.h"

namespace bench {

// Sends every repaint the widgets have asked for, as the event loop does next: the paint event
// renders the damaged region into the window's backing store, which is then flushed.
void PaintPending();

// Device pixels of the view, handed to Qt as logical positions (the scale factor is 1 here).
void Press(QWidget* To, TPoint At, Qt::KeyboardModifiers Keys = Qt::NoModifier);
void Move(QWidget* To, TPoint At);
void Release(QWidget* To, TPoint At, Qt::KeyboardModifiers Keys = Qt::NoModifier);
// A press and its release, each followed by the paint it asked for.
void Click(QWidget* To, TPoint At, Qt::KeyboardModifiers Keys = Qt::NoModifier);

}  // namespace bench
