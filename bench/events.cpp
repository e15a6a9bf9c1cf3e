// SPDX-License-Identifier: MIT
#include "events.h"

#include <QCoreApplication>

namespace bench {

// All posted events, as the event loop sends them: only that call clears the delivered ones out of
// Qt's queue, and asked for one type the queue grows by every update and each call walks it all.
void PaintPending() { QCoreApplication::sendPostedEvents(); }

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
