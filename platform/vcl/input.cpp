// SPDX-License-Identifier: MIT
#include "vcl/input.h"

#include <QApplication>
#include <QCursor>
#include <QInputEvent>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

struct TState {
  bool Valid = false;  // a message has been seen
  TPoint Pos;
  Qt::KeyboardModifiers Modifiers;
};

TState& State() {
  static TState S;
  return S;
}

class TInputFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
        if (auto* Widget = qobject_cast<QWidget*>(Watched)) {
          // Built from the window's origin, not a global position, which Wayland does not give.
          const TPoint Local = DevicePosition(static_cast<QSinglePointEvent*>(Event), Widget);
          const TPoint Origin = WindowOrigin(Widget);
          const TPoint Offset = OffsetInWindow(Widget);
          State() = {true, {Origin.X + Offset.X + Local.X, Origin.Y + Offset.Y + Local.Y},
                     static_cast<QInputEvent*>(Event)->modifiers()};
        }
        break;
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        // Keys carry no position: the pointer stays where the last mouse message had it.
        if (!State().Valid) State().Pos = TInputState::CursorPos();
        State().Valid = true;
        State().Modifiers = static_cast<QInputEvent*>(Event)->modifiers();
        break;
      default:
        break;
    }
    return false;
  }
};

}  // namespace

void TInputState::Install() {
  static TInputFilter* Filter = nullptr;
  if (Filter || !QCoreApplication::instance()) return;
  Filter = new TInputFilter(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(Filter);
}

void TInputState::Clear() { State() = {}; }

TPoint TInputState::CursorPos() {
  if (State().Valid) return State().Pos;
  const QPoint Global = QCursor::pos();
  const qreal Ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  return {ToDevice(Global.x(), Ratio), ToDevice(Global.y(), Ratio)};
}

Qt::KeyboardModifiers TInputState::Modifiers() {
  if (State().Valid) return State().Modifiers;
  return QGuiApplication::queryKeyboardModifiers();
}

int ToDevice(qreal Logical, qreal Ratio) {
  constexpr long double Limit = 1 << 30;
  // Whole pixels at scale 1, which is what every event and size is there, need no rounding; this
  // runs several times for every mouse move.
  if (Ratio == 1 && Logical >= -double(Limit) && Logical <= double(Limit) && Logical == double(int(Logical)))
    return int(Logical);
  return SaturateToInt(std::clamp(std::floor((long double)Logical * Ratio + 0.5L), -Limit, Limit));
}

TPoint WindowOrigin(const QWidget* Widget) {
  const QWidget* Window = Widget->window();
  const QPoint Global = Window->mapToGlobal(QPoint(0, 0));
  const qreal Ratio = Window->devicePixelRatioF();
  return {ToDevice(Global.x(), Ratio), ToDevice(Global.y(), Ratio)};
}

TPoint OffsetInWindow(const QWidget* Widget) {
  const QPoint InWindow = Widget->mapTo(Widget->window(), QPoint(0, 0));
  const qreal Ratio = Widget->devicePixelRatioF();
  return {ToDevice(InWindow.x(), Ratio), ToDevice(InWindow.y(), Ratio)};
}

TPoint DevicePosition(const QSinglePointEvent* Event, const QWidget* Widget) {
  const qreal Ratio = Widget->devicePixelRatioF();
  const QPointF Local = Event->position();
  // Not position() alone: the window hands a child widget its position rounded to whole logical
  // pixels, up to a device pixel off at any scale factor but 1. The window-relative scene
  // position is the one the window system gave, whole device pixels on X11.
  const QPointF Scene = Event->scenePosition();
  const QPoint InWindow = Widget->mapTo(Widget->window(), QPoint(0, 0));
  // An event made for the widget itself (as tests and wheel events are) may carry its own
  // position as the scene's; only a scene position less than a pixel from position() is the window's.
  if (std::abs(Scene.x() - InWindow.x() - Local.x()) < 1 && std::abs(Scene.y() - InWindow.y() - Local.y()) < 1) {
    const TPoint Offset = OffsetInWindow(Widget);
    return {ToDevice(Scene.x(), Ratio) - Offset.X, ToDevice(Scene.y(), Ratio) - Offset.Y};
  }
  return {ToDevice(Local.x(), Ratio), ToDevice(Local.y(), Ratio)};
}
