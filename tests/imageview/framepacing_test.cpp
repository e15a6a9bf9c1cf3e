// SPDX-License-Identifier: MIT
// What the view repaints and when: only what changed on the screen, moves and wheel turns at most
// once a frame, and a press, a release or a key at once.
#include <QBackingStore>
#include <QElapsedTimer>
#include <QThread>

#include "support/formfixture.h"

namespace {

class FramePacingTest : public FormFixture {
 protected:
  void MoveTo(TPoint Device) {
    Send::Move(Iv, QPointF(Logical(Device)));
    QCoreApplication::processEvents();
  }
  // The window's pixels under the view, as last painted, against the view painted anew.
  bool WindowShowsTheView() const {
    const auto* Store = dynamic_cast<QImage*>(Form->backingStore()->paintDevice());
    if (!Store) return false;
    const QPoint At = Iv->mapTo(Form, QPoint(0, 0)) * Store->devicePixelRatio();
    const QImage Fresh = Iv->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return Store->copy(QRect(At, Fresh.size())).convertToFormat(QImage::Format_RGB32) == Fresh;
  }
};

// The live stroke is shown over the image as it will be merged: the release changes nothing on
// the screen, so nothing is repainted.
TEST_F(FramePacingTest, MergingAStrokeAlreadyShownRepaintsNothing) {
  for (double Zoom : {100.0, 800.0, 50.0}) {
    SCOPED_TRACE(testing::Message() << "zoom " << Zoom);
    Iv->SetZoom(Zoom);
    QCoreApplication::processEvents();
    Press({200, 100});
    for (int X = 210; X <= 300; X += 10) MoveTo({X, 100 + X % 7});
    AwaitFrame();
    const int Before = PaintEvents();
    Release({300, 102});
    QCoreApplication::processEvents();
    EXPECT_FALSE(Iv->FramePending());
    EXPECT_EQ(PaintEvents(), Before) << "the release repainted";
    EXPECT_FALSE(Painted().empty());
    EXPECT_TRUE(WindowShowsTheView());
  }
}

// Moves a millisecond apart, far faster than frames of 20 ms: paints come once a frame, and the
// last move is shown with the frame after it.
TEST_F(FramePacingTest, MovesFasterThanFramesArePaintedOnceAFrame) {
  Iv->MaxFrameRate = 50;
  Press({100, 200});
  QCoreApplication::processEvents();
  const int AfterPress = PaintEvents();
  QElapsedTimer Clock;
  Clock.start();
  int X = 100;
  while (Clock.elapsed() < 200) {
    MoveTo({X = X < 900 ? X + 2 : 100, 200});
    QThread::usleep(1000);
  }
  const qint64 Elapsed = Clock.elapsed();
  const int Paints = PaintEvents() - AfterPress;
  EXPECT_LE(Paints, Elapsed / 20 + 1) << "over " << Elapsed << " ms";
  EXPECT_GE(Paints, 2) << "the frames did not come while the moves did";
  AwaitFrame();
  EXPECT_TRUE(WindowShowsTheView()) << "the last move is not on the screen";
  Release({X, 200});
}

// However recent the last frame, a press, a release and a key are painted on the next pass of the
// event loop; a move waits for its frame.
TEST_F(FramePacingTest, APressAReleaseAndAKeyAreShownAtOnce) {
  Iv->MaxFrameRate = 1;  // a frame a second: anything held back stays held back here
  Press({100, 300});
  QCoreApplication::processEvents();
  const struct {
    const char* Name;
    std::function<void()> Send;
    bool AtOnce;
  } Cases[] = {
      {"move", [&] { Send::Move(Iv, QPointF(Logical({140, 300}))); }, false},
      {"release", [&] { Release({140, 300}); }, true},
      {"press", [&] { Press({400, 300}); }, true},
      {"Ctrl+Z", [&] { Keys(Qt::Key_Z, Qt::ControlModifier); }, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const int Before = PaintEvents();
    C.Send();
    QCoreApplication::processEvents();
    EXPECT_EQ(PaintEvents() > Before, C.AtOnce);
    EXPECT_EQ(Iv->FramePending(), !C.AtOnce);
    if (C.AtOnce) {
      EXPECT_TRUE(WindowShowsTheView());
    }
  }
}

// Moves that queued up while the program was busy, each shown as it comes, then one repaint: the
// region handed to Qt stays a few pieces however many moves there were (Qt joins each rectangle
// at a cost that grows with the pieces), and still covers every dab.
TEST_F(FramePacingTest, QueuedMovesRepaintAFewPiecesCoveringThemAll) {
  Iv->MaxFrameRate = 1e9;  // every move handed over as it ends
  struct TRegionLog : QObject {
    QRegion Last;
    bool eventFilter(QObject*, QEvent* Event) override {
      if (Event->type() == QEvent::Paint) Last = static_cast<QPaintEvent*>(Event)->region();
      return false;
    }
  } Log;
  Iv->installEventFilter(&Log);
  for (const int Queued : {5, 200}) {
    SCOPED_TRACE(testing::Message() << Queued << " moves");
    Press({40, 200});
    QCoreApplication::processEvents();
    for (int K = 1; K <= Queued; ++K) {
      const QPointF At(Logical({40 + 4 * K, 200 + 3 * (K % 40 < 20 ? K % 40 : 40 - K % 40)}));
      QCoreApplication::postEvent(Iv, new QMouseEvent(QEvent::MouseMove, At, At, Iv->mapToGlobal(At), Qt::NoButton,
                                                      Qt::LeftButton, Qt::NoModifier));
    }
    Log.Last = {};
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_LE(Log.Last.rectCount(), 64);
    EXPECT_LT(Log.Last.boundingRect().height(), Iv->height());
    EXPECT_TRUE(WindowShowsTheView());
    Release({40 + 4 * Queued, 200});
    QCoreApplication::processEvents();
  }
  Iv->removeEventFilter(&Log);
}

}  // namespace
