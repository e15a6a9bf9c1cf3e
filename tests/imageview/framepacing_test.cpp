// SPDX-License-Identifier: MIT
// What the view repaints and when: only what changed on the screen; a press, a release or a key
// before its event returns, every move at the event loop's next pass, and moves queued up behind
// a busy loop together. (Holding moves while a frame is in flight needs a display that says when
// it takes one: the real-window tests check that on Wayland.)
#include <QBackingStore>
#include <functional>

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

// However fast they come, however recent the last paint: each move is on the screen once the
// event loop has passed, with nothing waiting; a press, a release and a key are painted before
// their event returns.
TEST_F(FramePacingTest, EveryMoveIsShownAsItComesAndAPressAReleaseAndAKeyBeforeTheyReturn) {
  Press({100, 300});
  QCoreApplication::processEvents();
  const struct {
    const char* Name;
    std::function<void()> Send;
    bool BeforeItReturns;
  } Cases[] = {
      {"move", [&] { Send::Move(Iv, QPointF(Logical({140, 300}))); }, false},
      {"move right after", [&] { Send::Move(Iv, QPointF(Logical({150, 304}))); }, false},
      {"press", [&] { Press({400, 300}); }, true},
      {"Ctrl+Z", [&] { Keys(Qt::Key_Z, Qt::ControlModifier); }, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const int Before = PaintEvents();
    C.Send();
    EXPECT_EQ(PaintEvents() > Before, C.BeforeItReturns);
    QCoreApplication::processEvents();
    EXPECT_EQ(PaintEvents(), Before + 1);
    EXPECT_FALSE(Iv->FramePending());
    EXPECT_TRUE(WindowShowsTheView());
  }
  Press({400, 300});
  QCoreApplication::processEvents();
  for (int K = 1; K <= 50; ++K) {
    const int Before = PaintEvents();
    Send::Move(Iv, QPointF(Logical({400 + 3 * K, 300 + K % 5})));
    QCoreApplication::processEvents();
    ASSERT_EQ(PaintEvents(), Before + 1) << "move " << K;
  }
  EXPECT_TRUE(WindowShowsTheView());
}

// Moves that queued up while the program was busy are painted together, in one repaint whose
// region stays in a bounded number of pieces however many moves there were (the core's damage
// keeps at most a box a cell once it has many pieces), and still covers every dab.
TEST_F(FramePacingTest, QueuedMovesArePaintedTogetherInAFewPiecesCoveringThemAll) {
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
    const int Before = PaintEvents();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(PaintEvents(), Before + 1);
    // 200 moves of this zigzag cover under 40 cells of the damage's grid; Qt's banding of their
    // boxes may split each into a few rectangles.
    EXPECT_LE(Log.Last.rectCount(), 256);
    EXPECT_LT(Log.Last.boundingRect().height(), Iv->height());
    EXPECT_TRUE(WindowShowsTheView());
    Release({40 + 4 * Queued, 200});
    QCoreApplication::processEvents();
  }
  Iv->removeEventFilter(&Log);
}

}  // namespace
