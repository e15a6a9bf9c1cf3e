// SPDX-License-Identifier: MIT
#include "events.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "imageview/imageenview.h"

namespace bench {

// All posted events, as the event loop sends them: only that call clears the delivered ones out of
// Qt's queue, and asked for one type the queue grows by every update and each call walks it all.
void PaintPending() { QCoreApplication::sendPostedEvents(); }

void AwaitFrame(QWidget* To) {
  auto* View = qobject_cast<TImageEnView*>(To);
  if (!View) return;
  QElapsedTimer Clock;
  Clock.start();
  while (View->FrameInFlight() && Clock.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void Click(QWidget* To, TPoint At, Qt::KeyboardModifiers Keys) {
  Press(To, At, Keys);
  PaintPending();
  Release(To, At, Keys);
  PaintPending();
}

void Key(QWidget* To, int Key, Qt::KeyboardModifiers Keys) {
  Send::Key(To, Key, Keys);
  PaintPending();
}

}  // namespace bench
