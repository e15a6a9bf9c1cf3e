// SPDX-License-Identifier: MIT
// Closing the window on Wayland, in a headless weston of the test's own. The form hides only once
// the compositor has answered its last frame (Qt 6.4's Wayland client can abort otherwise), and
// waits for that answer a bounded time: a compositor that answers must get the window closed in
// about a frame, not in the whole bound.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Unit5.h"
#include "inprocess.h"
#include "vcl/application.h"
#include "vcl/input.h"

namespace {

constexpr int TimeoutMs = 10000;
// How long a close may wait for the compositor's answer at most (the form's own bound).
constexpr qint64 BoundMs = 250;

// A shown form's close, timed: either with a frame in flight (a drag just painted and flushed)
// or with none.
qint64 TimedClose(bool FrameInFlight) {
  TInputState::Clear();
  Application->CreateForm(Form5);
  TForm5* Form = Form5;
  Form->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(Form, TimeoutMs));
  QWindow* Window = Form->windowHandle();
  const QPoint At = Form->Iv->mapTo(Form, QPoint(100, 100));
  if (FrameInFlight) {
    QTest::mousePress(Window, Qt::LeftButton, {}, At);
    for (int X = 10; X <= 200; X += 10) QTest::mouseMove(Window, At + QPoint(X, X / 4));
    QTest::mouseRelease(Window, Qt::LeftButton, {}, At + QPoint(200, 50));
  } else {
    // Long past any frame the first paint asked for.
    QTest::qWait(300);
  }
  QElapsedTimer Clock;
  Clock.start();
  Form->close();
  const qint64 Took = Clock.elapsed();
  EXPECT_FALSE(Form->isVisible());
  delete Form;
  Form5 = nullptr;
  TInputState::Clear();
  return Took;
}

}  // namespace

TEST(WaylandClose, TakesAFrameWhenTheCompositorAnswers) {
  for (const bool InFlight : {true, false}) {
    SCOPED_TRACE(InFlight ? "a frame in flight" : "no frame in flight");
    std::vector<qint64> Took;
    for (int I = 0; I < 7; ++I) Took.push_back(TimedClose(InFlight));
    std::sort(Took.begin(), Took.end());
    std::printf("close with %s: fastest %lld ms, median %lld ms, slowest %lld ms\n",
                InFlight ? "a frame in flight" : "no frame in flight", static_cast<long long>(Took.front()),
                static_cast<long long>(Took[Took.size() / 2]), static_cast<long long>(Took.back()));
    // The median, so that one close slowed down by a busy machine does not decide; a close that
    // waits out the bound, or most of it, takes that every time.
    EXPECT_LT(Took[Took.size() / 2], BoundMs / 2) << "the close waited out its bound, not the compositor's answer";
  }
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  RunTestsInProcess(argc, argv, TDisplayServer::Wayland);
}
