// SPDX-License-Identifier: MIT
#include "support/qtevents.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace Send {

// Sent as they are: the test library's helpers would move a press at (0, 0) to the widget's centre.
void Mouse(QWidget* To, QEvent::Type Type, QPointF At, Qt::MouseButton Button, Qt::MouseButtons Held,
           Qt::KeyboardModifiers Keys) {
  QMouseEvent Event(Type, At, To->mapToGlobal(At), Button, Held, Keys);
  QCoreApplication::sendEvent(To, &Event);
}

void Press(QWidget* To, QPointF At, Qt::KeyboardModifiers Keys) {
  Mouse(To, QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton, Keys);
}

void Move(QWidget* To, QPointF At, Qt::KeyboardModifiers Keys) {
  Mouse(To, QEvent::MouseMove, At, Qt::NoButton, Qt::LeftButton, Keys);
}

void Release(QWidget* To, QPointF At, Qt::KeyboardModifiers Keys) {
  Mouse(To, QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton, Keys);
}

void Wheel(QWidget* To, int AngleDelta) {
  const QPointF At(To->width() / 2.0, To->height() / 2.0);
  QWheelEvent Event(At, To->mapToGlobal(At), QPoint(), QPoint(0, AngleDelta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(To, &Event);
}

// Not spontaneous, so the application offers the press to shortcuts first, as it does a real one.
void Key(QWidget* To, int Key, Qt::KeyboardModifiers Keys) {
  QKeyEvent Press(QEvent::KeyPress, Key, Keys);
  QCoreApplication::sendEvent(To, &Press);
  QKeyEvent Release(QEvent::KeyRelease, Key, Keys);
  QCoreApplication::sendEvent(To, &Release);
}

}  // namespace Send

TPaintCounter::TPaintCounter(QWidget* Watched) : QObject(Watched) { Watched->installEventFilter(this); }

bool TPaintCounter::eventFilter(QObject*, QEvent* Event) {
  if (Event->type() == QEvent::Paint) ++FCount;
  return false;
}
