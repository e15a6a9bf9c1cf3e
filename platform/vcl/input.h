// SPDX-License-Identifier: MIT
// The input state of the message being handled: where the pointer was and which modifier keys
// were down when it was sent. Mouse.CursorPos and GetKeyState read it, so a handler run inside
// a press sees that press, on X11, on Wayland and under synthetic input alike.
#pragma once

#include <QPointF>
#include <Qt>

#include "vcl/types.h"

class QSinglePointEvent;
class QWidget;

class TInputState {
 public:
  // Watches every input event of the application; called once the application exists.
  static void Install();
  // Forgets the last message, as between independent test cases.
  static void Clear();

  static TPoint CursorPos();  // screen, device pixels
  static Qt::KeyboardModifiers Modifiers();
};

// Device pixels from logical ones. Half a device pixel rounds up, so a position that came from a
// whole device pixel (X11 sends whole ones) comes back to it exactly at any scale factor.
// Held within ±2^30, so that a window's screen origin added to a position far off it still fits an int.
int ToDevice(qreal Logical, qreal Ratio);
// The device-pixel origin of a widget's window on the screen.
TPoint WindowOrigin(const QWidget* Widget);
// The device-pixel offset of a widget inside its window.
TPoint OffsetInWindow(const QWidget* Widget);
// The device pixel under the pointer, relative to the widget's top-left device pixel.
TPoint DevicePosition(const QSinglePointEvent* Event, const QWidget* Widget);
