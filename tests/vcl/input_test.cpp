// SPDX-License-Identifier: MIT
// The input state that handlers read: the pointer and the keys of the message being handled.
#include "support/formfixture.h"
#include "vcl/application.h"
#include "winapi/winapi.h"

namespace {
class InputStateTest : public FormFixture {
 protected:
  struct Seen {
    TPoint Client;
    SHORT Ctrl, Alt;
  };
  // What a handler running inside this press reads.
  Seen PressAndRead(QPoint Logical, Qt::KeyboardModifiers Keys) {
    Seen Read{};
    auto Connection = QObject::connect(Iv, &TImageEnView::OnUserInteraction, Iv, [&](TObject*, TIEUserInteractionEvent, int) {
      Read = {Form->ScreenToClient(Mouse.CursorPos()), GetKeyState(VK_CONTROL), GetKeyState(VK_MENU)};
    });
    Send::Press(Iv, Logical, Keys);
    Send::Release(Iv, Logical, Keys);
    QObject::disconnect(Connection);
    return Read;
  }
};
}  // namespace

TEST_F(InputStateTest, HandlersSeeThePressTheyRunIn) {
  Form->move(300, 170);
  QCoreApplication::processEvents();
  struct Row {
    QPoint At;
    Qt::KeyboardModifiers Keys;
    bool Ctrl, Alt;
  };
  const Row Rows[] = {{{10, 20}, Qt::NoModifier, false, false},
                      {{500, 300}, Qt::ControlModifier, true, false},
                      {{0, 0}, Qt::AltModifier, false, true},
                      {{1064, 589}, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, true, true}};
  for (const Row& R : Rows) {
    SCOPED_TRACE(testing::Message() << R.At.x() << "," << R.At.y());
    const Seen S = PressAndRead(R.At, R.Keys);
    EXPECT_EQ(S.Client, TPoint(R.At.x(), R.At.y()));
    EXPECT_EQ(S.Ctrl < 0, R.Ctrl);
    EXPECT_EQ(S.Alt < 0, R.Alt);
  }
  EXPECT_EQ(Form->ClientToScreen(Form->ScreenToClient({777, 555})), TPoint(777, 555));
}

// Positions far past int's range are held at ±2^30 device pixels, so that adding the window's
// screen origin cannot overflow and the handler reads back the point the press was sent to.
TEST_F(InputStateTest, PressFarOffAMovedWindowReadsBackWhereItWasSent) {
  constexpr int Limit = 1 << 30;
  struct Row {
    QPoint Window;
    QPointF At;
    TPoint Client;
  };
  const Row Rows[] = {{{-294, 0}, {-3e9, 10}, {-Limit, 10}},
                      {{0, -40}, {10, -3e9}, {10, -Limit}},
                      {{700, 300}, {3e9, 3e9}, {Limit, Limit}},
                      {{700, 300}, {-1e6, 2e7}, {-1000000, 20000000}}};
  for (const Row& R : Rows) {
    SCOPED_TRACE(testing::Message() << R.At.x() << "," << R.At.y());
    Form->move(R.Window);
    QCoreApplication::processEvents();
    Send::Press(Iv, R.At);
    EXPECT_EQ(Form->ScreenToClient(Mouse.CursorPos()), R.Client);
  }
}
