// SPDX-License-Identifier: MIT
// A pen and a finger on the view, sent as the window system sends them: Qt turns what the view
// does not take of them into mouse events, and the brush must paint from those as it does from
// the mouse. Each gesture is also made with the mouse through the same window-system path, so a
// difference is the device's, not the path's.
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <QPointingDevice>
#include <QtGui/private/qhighdpiscaling_p.h>
#include <cmath>
#include <functional>

#include "support/formfixture.h"

namespace {

enum TDevice { dvMouse, dvPen, dvFinger };
const char* NameOf(TDevice Device) { return Device == dvMouse ? "mouse" : Device == dvPen ? "pen" : "finger"; }

// One step of a gesture: where the pointer is, in logical pixels of the view, and whether it is down.
struct TStep {
  QPointF At;
  bool Down;
};

const QPointingDevice* Pen() {
  static const QPointingDevice* Device = [] {
    auto* D = new QPointingDevice(
        "test pen", 2001, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure | QInputDevice::Capability::Hover,
        1, 3);
    QWindowSystemInterface::registerInputDevice(D);
    return D;
  }();
  return Device;
}

// No mouse emulation of its own, as a touch screen's is: Qt makes the mouse events.
const QPointingDevice* TouchScreen() {
  static const QPointingDevice* Device = [] {
    auto* D = new QPointingDevice("test touch screen", 2002, QInputDevice::DeviceType::TouchScreen,
                                  QPointingDevice::PointerType::Finger,
                                  QInputDevice::Capability::Position | QInputDevice::Capability::Area, 10, 0);
    QWindowSystemInterface::registerInputDevice(D);
    return D;
  }();
  return Device;
}

class PenTouchTest : public FormFixture {
 protected:
  void SetUp() override {
    // As on xcb with XInput 2.2 and on Wayland (the offscreen platform says it makes them itself).
    QWindowSystemInterfacePrivate::TabletEvent::setPlatformSynthesizesMouse(false);
    FormFixture::SetUp();
    Iv->BrushTool->SprayGenerator.Seed(77);
    Window = Form->windowHandle();
    ASSERT_NE(Window, nullptr);
  }
  void TearDown() override {
    FormFixture::TearDown();
    QWindowSystemInterfacePrivate::TabletEvent::setPlatformSynthesizesMouse(true);
  }
  void Restart() {
    FormFixture::Restart();
    Iv->BrushTool->SprayGenerator.Seed(77);
    Window = Form->windowHandle();
  }

  // A logical position of the view in the window's native pixels, local and on the screen.
  QPointF NativeLocal(QPointF At) const { return QHighDpi::toNativeLocalPosition(Iv->mapTo(Form, At), Window); }
  QPointF NativeGlobal(QPointF At) const {
    return QHighDpi::toNativeGlobalPosition(QPointF(Window->mapToGlobal(QPoint(0, 0))) + Iv->mapTo(Form, At), Window);
  }

  void Mouse(QPointF At, Qt::MouseButtons Held, Qt::MouseButton Button, QEvent::Type Type, Qt::KeyboardModifiers Keys) {
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
        Window, NativeLocal(At), NativeGlobal(At), Held, Button, Type, Keys);
  }
  // The pen down (pressing as hard as Pressure) or up, over At.
  void PenEvent(QPointF At, bool Down, qreal Pressure, Qt::KeyboardModifiers Keys) {
    QWindowSystemInterface::handleTabletEvent(Window, Pen(), NativeLocal(At), NativeGlobal(At),
                                              Down ? Qt::LeftButton : Qt::NoButton, Down ? Pressure : 0, 0, 0, 0, 0, 0,
                                              Keys);
    QWindowSystemInterface::flushWindowSystemEvents();
  }
  void PenProximity(bool In) {
    QWindowSystemInterface::handleTabletEnterLeaveProximityEvent(Window, Pen(), In);
    QWindowSystemInterface::flushWindowSystemEvents();
  }
  // Fingers by id, each with its state; positions in logical pixels of the view.
  using TFinger = std::tuple<int, QPointF, QEventPoint::State>;
  void Touch(const std::vector<TFinger>& Fingers, Qt::KeyboardModifiers Keys = Qt::NoModifier) {
    QList<QWindowSystemInterface::TouchPoint> Points;
    for (const auto& [Id, At, State] : Fingers) {
      QWindowSystemInterface::TouchPoint P;
      P.id = Id;
      P.state = State;
      P.pressure = State == QEventPoint::State::Released ? 0 : 1;
      const QPointF Global = NativeGlobal(At);
      P.area = QRectF(Global - QPointF(2, 2), QSizeF(4, 4));
      P.normalPosition = QPointF(Global.x() / 4000, Global.y() / 3000);
      Points << P;
    }
    QWindowSystemInterface::handleTouchEvent<QWindowSystemInterface::SynchronousDelivery>(Window, TouchScreen(),
                                                                                          Points, Keys);
  }
  void TouchCancel() {
    QWindowSystemInterface::handleTouchCancelEvent<QWindowSystemInterface::SynchronousDelivery>(Window, TouchScreen());
  }

  // A press at the first step's position, the steps after it, and a release at the last; with
  // the pen, each step presses a little harder than the one before.
  void Gesture(TDevice Device, const std::vector<TStep>& Steps, Qt::KeyboardModifiers Keys = Qt::NoModifier) {
    bool Down = false;
    for (std::size_t I = 0; I < Steps.size(); ++I) {
      const TStep& S = Steps[I];
      switch (Device) {
        case dvMouse:
          Mouse(S.At, S.Down ? Qt::LeftButton : Qt::NoButton, S.Down != Down ? Qt::LeftButton : Qt::NoButton,
                S.Down == Down ? QEvent::MouseMove : S.Down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease,
                Keys);
          break;
        case dvPen:
          PenEvent(S.At, S.Down, 0.05 + 0.9 * double(I % 7) / 6, Keys);
          break;
        case dvFinger:
          // A finger is only ever down: its steps up are where it lifts.
          if (S.Down || Down)
            Touch({{1, S.At,
                    !Down        ? QEventPoint::State::Pressed
                    : S.Down     ? QEventPoint::State::Updated
                                 : QEventPoint::State::Released}},
                  Keys);
          break;
      }
      Down = S.Down;
    }
    QCoreApplication::processEvents();
  }
  void Click(TDevice Device, QPointF At, Qt::KeyboardModifiers Keys = Qt::NoModifier) {
    Gesture(Device, {{At, true}, {At, false}}, Keys);
  }

  QWindow* Window = nullptr;
};

// A drag across the view: down, along a bend, up.
std::vector<TStep> Stroke(QPointF From) {
  std::vector<TStep> Steps;
  for (int I = 0; I <= 12; ++I) Steps.push_back({From + QPointF(I * 9, I < 6 ? I * 4 : 44 - I * 3), true});
  Steps.push_back({Steps.back().At, false});
  return Steps;
}

}  // namespace

// The pen and the finger paint, anchor and undo as the mouse does, in one step each; the pen's
// pressure changes nothing, as the brush has one size.
TEST_F(PenTouchTest, PenAndFingerDragPaintWhatTheMouseDragPaints) {
  const std::vector<TColor> Blank = Pixels();
  Gesture(dvMouse, Stroke({100, 80}));
  const std::vector<TColor> ByMouse = Pixels();
  const TPoint Anchor = Form->FLinePoint1;
  ASSERT_NE(ByMouse, Blank) << "the mouse drag painted nothing";
  for (TDevice Device : {dvPen, dvFinger}) {
    SCOPED_TRACE(NameOf(Device));
    Restart();
    Gesture(Device, Stroke({100, 80}));
    EXPECT_EQ(Pixels() == ByMouse, true) << Painted().size() << " pixels painted, not the mouse's";
    EXPECT_EQ(Form->FLinePoint1, Anchor);
    // The stroke is merged and over: moves of a hovering pen or a mouse with no button paint nothing.
    if (Device == dvPen) PenEvent({300, 300}, false, 0, Qt::NoModifier);
    Mouse({310, 300}, Qt::NoButton, Qt::NoButton, QEvent::MouseMove, Qt::NoModifier);
    EXPECT_EQ(Pixels() == ByMouse, true) << "the stroke went on after the " << NameOf(Device) << " lifted";
    Keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Pixels() == Blank, true) << "one undo does not take the stroke back";
  }
}

// Ctrl and Alt held as the pen touches give the straight stroke and the dotted circle, as with the mouse.
TEST_F(PenTouchTest, CtrlAndAltWithThePenDrawTheShapes) {
  const auto Shapes = [this](TDevice Device) {
    std::vector<std::vector<TColor>> After;
    Click(Device, {200, 150});
    After.push_back(Pixels());
    Click(Device, {420, 260}, Qt::ControlModifier);
    After.push_back(Pixels());
    Click(Device, {300, 200}, Qt::AltModifier);
    After.push_back(Pixels());
    return After;
  };
  const auto ByMouse = Shapes(dvMouse);
  // Each shape painted well beyond its click's dab: a straight stroke, then a circle.
  const auto Changed = [](const std::vector<TColor>& A, const std::vector<TColor>& B) {
    std::size_t N = 0;
    for (std::size_t I = 0; I < A.size(); ++I) N += A[I] != B[I];
    return N;
  };
  ASSERT_GT(Changed(ByMouse[0], ByMouse[1]), 150u) << "the mouse's Ctrl+click drew no straight stroke";
  ASSERT_GT(Changed(ByMouse[1], ByMouse[2]), 150u) << "the mouse's Alt+click drew no circle";
  Restart();
  const auto ByPen = Shapes(dvPen);
  const char* Step[] = {"click", "Ctrl+click", "Alt+click"};
  for (int I = 0; I < 3; ++I) EXPECT_EQ(ByPen[I] == ByMouse[I], true) << "the pen's " << Step[I] << " differs";
  // The circle is one undo step.
  Keys(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Pixels() == ByMouse[1], true) << "one undo does not take the circle back";
}

// A pen's position is fractional: the press lands on device pixel floor(x * scale + 1/2).
TEST_F(PenTouchTest, PenAtFractionalPositionsLandsOnTheDevicePixelOfTheRule) {
  const qreal Ratio = Iv->devicePixelRatioF();
  struct Row {
    qreal Logical;
    int Device;
  };
  // At 1.25 a whole logical pixel can fall on the boundary between two device pixels (2 → 2.5).
  const std::vector<Row> Rows = Ratio == 1 ? std::vector<Row>{{100.25, 100}, {100.5, 101}, {100.49, 100},
                                                               {100.75, 101}, {101.0, 101}, {100.999, 101}}
                                : Ratio == 2 ? std::vector<Row>{{100.25, 201}, {100.2, 200}, {100.5, 201},
                                                                {100.75, 202}, {100.74, 201}}
                                             : std::vector<Row>{{2.0, 3}, {6.0, 8}, {8.2, 10}, {8.6, 11},
                                                                {80.4, 101}, {80.3, 100}};
  ASSERT_TRUE(Ratio == 1 || Ratio == 2 || std::abs(Ratio - 1.25) < 1e-9) << "no table for scale " << Ratio;
  for (const Row& R : Rows) {
    SCOPED_TRACE(::testing::Message() << "pen at " << R.Logical);
    // Each axis on its own: the other one at a whole device pixel, away from the image's origin.
    const qreal Whole = 200 / Ratio;
    Click(dvPen, {R.Logical, Whole});
    EXPECT_EQ(Form->FLinePoint1, TPoint(R.Device, 200));
    Click(dvPen, {Whole, R.Logical});
    EXPECT_EQ(Form->FLinePoint1, TPoint(200, R.Device));
  }
}

// What cuts a stroke short ends it as a release would: what it drew stays, one undo takes it
// back, and nothing of the gesture that follows paints until the next press.
TEST_F(PenTouchTest, StrokeCutShortEndsWithOneUndoStep) {
  struct Row {
    const char* What;
    TDevice Device;
    std::function<void()> Cut;
    std::function<void()> After;  // what the device does next, without a new press
  };
  const QPointF Start(100, 80), Mid(190, 120), Later(300, 160);
  const Row Rows[] = {
      {"a second finger", dvFinger,
       [&] {
         Touch({{1, Mid, QEventPoint::State::Stationary}, {2, Mid + QPointF(0, 150), QEventPoint::State::Pressed}});
       },
       [&] {
         Touch({{1, Later, QEventPoint::State::Updated}, {2, Later + QPointF(0, 150), QEventPoint::State::Updated}});
         Touch({{1, Later, QEventPoint::State::Released}, {2, Later + QPointF(0, 150), QEventPoint::State::Released}});
       }},
      {"a touch cancel", dvFinger, [&] { TouchCancel(); },
       [&] { Touch({{1, Later, QEventPoint::State::Updated}}); }},
      {"the pen leaving the surface unlifted", dvPen, [&] { PenProximity(false); },
       [&] {
         PenProximity(true);
         PenEvent(Later, false, 0, Qt::NoModifier);
       }},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.What);
    Restart();
    const std::vector<TColor> Blank = Pixels();
    const TDevice Device = R.Device;
    std::vector<TStep> Down = Stroke(Start);
    Down.pop_back();  // no lift
    Gesture(Device, Down);
    R.Cut();
    QCoreApplication::processEvents();
    const std::vector<TColor> Cut = Pixels();
    EXPECT_EQ(Cut == Blank, false) << "the stroke drawn before the cut was lost";
    EXPECT_FALSE(Iv->BrushTool->Painting()) << "the stroke is still open";
    R.After();
    QCoreApplication::processEvents();
    EXPECT_EQ(Pixels() == Cut, true) << "the gesture went on painting after the cut";
    // The next gesture is a stroke of its own; one undo takes back that one, the next the first.
    Gesture(Device, Stroke({400, 300}));
    EXPECT_EQ(Pixels() == Cut, false) << "the next stroke painted nothing";
    Keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Pixels() == Cut, true) << "one undo does not take back the next stroke alone";
    Restart();
    Gesture(Device, Down);
    R.Cut();
    Keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Pixels() == Blank, true) << "one undo does not take back the cut stroke";
  }
}
