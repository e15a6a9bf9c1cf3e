// SPDX-License-Identifier: MIT
#include "imageview/imageenview.h"

#include <QAccessibleWidget>
#include <QBackingStore>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>

#include "vcl/accessible.h"
#include "vcl/forms.h"
#include "vcl/input.h"

namespace {
// A wheel notch in angleDelta units; finer wheels add up to one.
constexpr int Notch = 120;

// Posted to the view at low priority, so that it comes after the input already queued.
const QEvent::Type HandOverEvent = QEvent::Type(QEvent::registerEventType());

// The view's pixels are opaque 0xFFRRGGBB words, valid as they are in any of these formats,
// premultiplied or not; the backing stores of xcb and Wayland are premultiplied ARGB32.
bool TakesOurPixels(QImage::Format Format) {
  return Format == QImage::Format_RGB32 || Format == QImage::Format_ARGB32 ||
         Format == QImage::Format_ARGB32_Premultiplied;
}

// The view as assistive technology sees it: a canvas, named by its layout. A form that uses the
// view for more than the brush says so in its layout; otherwise the view tells what it does.
class TAccessibleView : public QAccessibleWidget {
 public:
  explicit TAccessibleView(QWidget* View) : QAccessibleWidget(View, QAccessible::Canvas) {}

  QString text(QAccessible::Text Kind) const override {
    const QString Own = QAccessibleWidget::text(Kind);
    if (Kind == QAccessible::Description && Own.isEmpty())
      return QCoreApplication::translate("TImageEnView", "Press and drag to paint; the mouse wheel zooms.");
    if (Kind == QAccessible::Name && Own.isEmpty()) return QCoreApplication::translate("TImageEnView", "Image");
    return Own;
  }
};

QAccessibleInterface* MakeAccessibleView(QObject* Object) { return new TAccessibleView(static_cast<QWidget*>(Object)); }
}  // namespace

TImageEnView::TImageEnView(QWidget* Parent) : TControl(Parent) {
  static const bool Registered = (RegisterAccessible("TImageEnView", MakeAccessibleView), true);
  (void)Registered;
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The program may change the image from anywhere; while one of our events runs, its end shows it.
  FCore.OnDamage = [this] {
    if (FInEvent == 0) ShowDamage(shSoon);
  };
  FRetry.setSingleShot(true);
  FRetry.setInterval(RetryMs);
  connect(&FRetry, &QTimer::timeout, this, &TImageEnView::RetryUnpainted);
  FitViewSize();
  // A pen's leaving goes to the application, a touch screen's fingers to the window.
  if (QCoreApplication* App = QCoreApplication::instance()) App->installEventFilter(this);
}

bool TImageEnView::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type Type = Event->type();
  if ((FUserStroke || FPending) && (Type == QEvent::TabletLeaveProximity || Type == QEvent::TouchBegin ||
                                    Type == QEvent::TouchUpdate || Type == QEvent::TouchCancel)) {
    const auto* Pointer = static_cast<const QPointerEvent*>(Event);
    // A pen taken away unlifted sends no release. A second finger is the start of a gesture,
    // not more paint; a cancelled touch is the system's.
    if (Pointer->device() == FStrokeDevice &&
        (Type == QEvent::TabletLeaveProximity || Type == QEvent::TouchCancel || Pointer->pointCount() > 1) &&
        (Type == QEvent::TabletLeaveProximity || Watched == window()->windowHandle()))
      EndUserStroke();
  }
  return TControl::eventFilter(Watched, Event);
}

void TImageEnView::setBackground(const QColor& Value) {
  FBackground = TColor::FromRGB(Value.red(), Value.green(), Value.blue());
  FCore.DamageAll();
}

int TImageEnView::XScr2Bmp(int X, bool) const { return FCore.Transform().XScr2Bmp(X); }

int TImageEnView::YScr2Bmp(int Y, bool) const { return FCore.Transform().YScr2Bmp(Y); }

void TImageEnView::FitViewSize() {
  const qreal Ratio = devicePixelRatioF();
  FCore.SetViewSize(ToDevice(width(), Ratio), ToDevice(height(), Ratio));
}

void TImageEnView::resizeEvent(QResizeEvent* Event) {
  TControl::resizeEvent(Event);
  FitViewSize();
}

bool TImageEnView::event(QEvent* Event) {
  // The program's handlers run inside the view's events (the press raises OnUserInteraction):
  // whatever the event changed goes to Qt once, when it is done.
  ++FInEvent;
  const bool Handled = TControl::event(Event);
  --FInEvent;
  const QEvent::Type Type = Event->type();
  // Moving to a screen of another scale, or that screen's scale changing, changes the device
  // size, with no resize where the logical size stays. Qt 6.4 tells a widget so only through
  // this internal event, which reaches event() and not changeEvent(); a public one came with 6.6.
  if (Type == QEvent::ScreenChangeInternal) FitViewSize();
  if (Type == HandOverEvent) {
    FHandOverPosted = false;
    HandOver();
    return true;
  }
  if (FInEvent > 0 || Type == QEvent::Paint) return Handled;
  switch (Type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      ShowDamage(shNow);
      break;
    default:
      // Moves, wheel turns and resizes come in runs: painting each of a queued run would only
      // delay the last.
      ShowDamage(shSoon);
  }
  return Handled;
}

void TImageEnView::ShowDamage(TShow When) {
  if (When == shNow) {
    HandOver();
  } else if (!FHandOverPosted && FCore.HasDamage()) {
    // Until then the damage stays in the core, which merges what the queued moves add.
    FHandOverPosted = true;
    QCoreApplication::postEvent(this, new QEvent(HandOverEvent), Qt::LowEventPriority);
  }
}

void TImageEnView::HandOver() {
  const std::vector<TRect> Areas = FCore.TakeDamage();
  if (Areas.empty()) {
    // Damage that found no memory to be handed over: all of it is painted after a pause.
    if (FCore.HasDamage() && !FCore.Locked()) Unpainted(rect());
    return;
  }
  const qreal Ratio = devicePixelRatioF();
  QRegion Region;
  for (const TRect& Scr : Areas) {
    const int L = int(std::floor(Scr.Left / Ratio));
    const int T = int(std::floor(Scr.Top / Ratio));
    const int R = int(std::ceil(Scr.Right / Ratio));
    const int B = int(std::ceil(Scr.Bottom / Ratio));
    Region += QRect(L, T, R - L, B - T);
  }
  // Painted and flushed before returning, not at another pass of the event loop.
  repaint(Region);
}

void TImageEnView::paintEvent(QPaintEvent* Event) {
  const qreal Ratio = devicePixelRatioF();
  const TRect View = ClientRect();
  // Painting into the window's backing store, rows compose straight into it; any other device
  // (grab(), render() into an image or through a painter that may transform) gets each rectangle
  // through an image of its own.
  QPoint Offset;
  QPaintDevice* Device = redirected(&Offset);
  QBackingStore* Window = backingStore();
  QImage* Store = Device && Window && Device == Window->paintDevice() && Device->devType() == QInternal::Image
                      ? static_cast<QImage*>(Device)
                      : nullptr;
  const TPoint StoreAt(int(std::lround(-Offset.x() * Ratio)), int(std::lround(-Offset.y() * Ratio)));
  // A window whose pixels could not be had has a null store, and Qt asks for them again only at
  // the next resize; nothing is redirected into it then.
  QPaintDevice* const Pixels = Window ? Window->paintDevice() : nullptr;
  FStoreLost = Pixels && Pixels->devType() == QInternal::Image && static_cast<QImage*>(Pixels)->isNull();
  if (Store && (FStoreLost || !TakesOurPixels(Store->format()) || Store->devicePixelRatio() != Ratio ||
                StoreAt.X != -Offset.x() * Ratio || StoreAt.Y != -Offset.y() * Ratio))
    Store = nullptr;
  const TIEPixel Around = PixelOf(FBackground);
  // Made only for a rectangle that cannot go straight into the store.
  std::optional<QPainter> Painter;
  for (const QRect& Area : Event->region()) {
    // The device pixels under this logical rectangle, each drawn 1:1.
    const TRect Scr = TRect(int(std::floor(Area.left() * Ratio)), int(std::floor(Area.top() * Ratio)),
                            int(std::ceil((Area.right() + 1) * Ratio)), int(std::ceil((Area.bottom() + 1) * Ratio)))
                          .Intersected(View);
    if (Scr.IsEmpty()) continue;
    const TPoint To(StoreAt.X + Scr.Left, StoreAt.Y + Scr.Top);
    if (Store && TRect(0, 0, Store->width(), Store->height()).Contains(To.X, To.Y) &&
        To.X + Scr.Width() <= Store->width() && To.Y + Scr.Height() <= Store->height()) {
      // Detached once here, not once a row as scanLine() would.
      auto* Row = reinterpret_cast<TIEPixel*>(Store->bits() + To.Y * Store->bytesPerLine()) + To.X;
      if (FCore.Render(Scr, Row, Store->bytesPerLine(), Around))
        ++FPaintCounts.Direct;
      else
        Unpainted(Area);
      continue;
    }
    ++FPaintCounts.ThroughImage;
    if (!Painter) Painter.emplace(this);
    // Memory that cannot be had (the device's, the image's, the renderer's) skips the rectangle,
    // which is asked for again a little later.
    QImage Tile(Scr.Width(), Scr.Height(), QImage::Format_RGB32);
    if (!Painter->isActive() || Tile.isNull() ||
        !FCore.Render(Scr, reinterpret_cast<TIEPixel*>(Tile.bits()), Tile.bytesPerLine(), Around)) {
      Unpainted(Area);
      continue;
    }
    Tile.setDevicePixelRatio(Ratio);
    Painter->drawImage(QPointF(Scr.Left / Ratio, Scr.Top / Ratio), Tile);
  }
}

void TImageEnView::Unpainted(const QRect& Area) {
  FUnpainted = FUnpainted.united(Area);
  if (!FRetry.isActive()) FRetry.start();
}

void TImageEnView::RetryUnpainted() {
  const QRect Area = FUnpainted;
  FUnpainted = QRect();
  if (FStoreLost && backingStore()) backingStore()->resize(backingStore()->size());
  update(Area);
}

TPoint TImageEnView::BitmapPointOf(const QMouseEvent* Event) const {
  const TPoint Scr = DevicePosition(Event, this);
  return {XScr2Bmp(Scr.X, false), YScr2Bmp(Scr.Y, false)};
}

void TImageEnView::mousePressEvent(QMouseEvent* Event) {
  setFocus(Qt::MouseFocusReason);
  if (Event->button() != Qt::LeftButton || !MouseInteractGeneral.Contains(miBrushTool)) return;
  const TPoint At = BitmapPointOf(Event);
  FPending.reset();
  FStrokeDevice = Event->device();
  if (!FCore.BrushTool.BeginUserStroke(At.X, At.Y)) {
    // Off the image: nothing recorded until the drag paints, if it does. On it, the stroke found
    // no memory to begin, and the whole drag is left out.
    if (!FCore.BrushTool.Paints(At.X, At.Y)) FPending = At;
    return;
  }
  FUserStroke = FCore.BrushTool.StrokeId();
  emit OnUserInteraction(this, ieiPaintStart, 0);
}

void TImageEnView::mouseMoveEvent(QMouseEvent* Event) {
  if (!(Event->buttons() & Qt::LeftButton)) return;
  if (FPending) {
    // The stroke begins with this event, at its first dab that paints, and so the program hears
    // of it with this event's position and keys, as of a press.
    const TPoint At = BitmapPointOf(Event);
    // Where no dab paints, so that it tells a stroke refused for want of memory from none.
    TPoint Began = *FPending;
    if (!FCore.BrushTool.BeginUserStrokeAlong(*FPending, At, Began)) {
      if (FCore.BrushTool.Paints(Began.X, Began.Y))
        FPending.reset();
      else
        FPending = At;
      return;
    }
    FPending.reset();
    FUserStroke = FCore.BrushTool.StrokeId();
    emit OnUserInteraction(this, ieiPaintStart, 0);
  }
  if (!FUserStroke) return;
  if (FCore.BrushTool.StrokeId() != FUserStroke) {
    // The program ended or replaced the stroke inside the press: the rest of the drag is not ours.
    FUserStroke = 0;
    return;
  }
  const TPoint At = BitmapPointOf(Event);
  FCore.BrushTool.AddToPainting(At.X, At.Y);
  emit OnUserInteraction(this, ieiPainting, 0);
}

void TImageEnView::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton) EndUserStroke();
}

void TImageEnView::EndUserStroke() {
  FPending.reset();
  if (!FUserStroke) return;
  const bool Ours = FCore.BrushTool.StrokeId() == FUserStroke;
  FUserStroke = 0;
  if (!Ours) return;
  FCore.BrushTool.EndPainting();
  emit OnUserInteraction(this, ieiPaintEnd, 0);
}

void TImageEnView::wheelEvent(QWheelEvent* Event) {
  Event->accept();
  FWheelDelta += Event->angleDelta().y();
  const long long Notches = FWheelDelta / Notch;
  if (Notches == 0) return;
  FWheelDelta -= Notches * Notch;
  // Rolling away from the user (positive delta) zooms out.
  FCore.ZoomSteps(int(std::clamp(-Notches, -1000000LL, 1000000LL)), MouseWheelParams.Value);
}

void TImageEnView::UndoOrRedo(bool Redo) {
  // A stroke still open under the mouse is dropped rather than merged onto the other image.
  FCore.BrushTool.CancelPainting();
  FUserStroke = 0;
  FPending.reset();
  if (Redo)
    FCore.Proc.Redo();
  else
    FCore.Proc.Undo();
}

void TImageEnView::keyPressEvent(QKeyEvent* Event) {
  const bool CtrlOnly = Event->modifiers() == Qt::ControlModifier;
  if (Event->matches(QKeySequence::Undo)) {
    UndoOrRedo(false);
  } else if (Event->matches(QKeySequence::Redo) || (CtrlOnly && Event->key() == Qt::Key_Y)) {
    // Ctrl+Y is bound by hand: a Linux desktop's standard redo key is Ctrl+Shift+Z only.
    UndoOrRedo(true);
  } else {
    TControl::keyPressEvent(Event);
    return;
  }
  Event->accept();
}
