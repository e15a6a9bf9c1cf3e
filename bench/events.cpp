#include <QCoreApplication>
#include <QMouseEvent>

#include "events.h"

namespace bench {

// All posted events, as the event loop sends them: only that call clears the delivered ones out of
// Qt's queue, and asked for one type the queue grows by every update and each call walks it all.
void PaintPending() { QCoreApplication::sendPostedEvents(); }

namespace {
void SendMouse(QWidget* To, QEvent::Type Type, TPoint At, Qt::MouseButton Button, Qt::MouseButtons Buttons,
               Qt::KeyboardModifiers Keys) {
  const QPointF Local(At.X, At.Y);
  QMouseEvent Event(Type, Local, To->mapToGlobal(Local), Button, Buttons, Keys);
  QCoreApplication::sendEvent(To, &Event);
}

}  // namespace

void Press(QWidget* To, TPoint At, Qt::KeyboardModifiers Keys) {
  SendMouse(To, QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton, Keys);
}

void Move(QWidget* To, TPoint At) {
  SendMouse(To, QEvent::MouseMove, At, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
}

void Release(QWidget* To, TPoint At, Qt::KeyboardModifiers Keys) {
  SendMouse(To, QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton, Keys);
}

void Click(QWidget* To, TPoint At, Qt::KeyboardModifiers Keys) {
  Press(To, At, Keys);
  PaintPending();
  Release(To, At, Keys);
  PaintPending();
}

}  // namespace bench
