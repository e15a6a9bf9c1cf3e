// SPDX-License-Identifier: MIT
#include "vcl/forms.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QFontDatabase>
#include <QHash>
#include <QMetaProperty>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>
#include <cmath>

#include "vcl/caption.h"

namespace StoredLayouts {
static QHash<const QMetaObject*, TBuild>& Table() {
  static QHash<const QMetaObject*, TBuild> T;
  return T;
}
void Register(const QMetaObject* FormClass, TBuild Build) { Table().insert(FormClass, Build); }
TBuild Find(const QMetaObject* FormClass) { return Table().value(FormClass, nullptr); }
}  // namespace StoredLayouts

QColor ToQColor(TColor Color, const QPalette& Palette) {
  if (Color == clBtnFace) return Palette.color(QPalette::Button);
  if (Color == clWindowText) return Palette.color(QPalette::WindowText);
  return QColor(Color.R(), Color.G(), Color.B());
}

TForm::TForm(QWidget* Parent) : TControl(Parent) { setColor(FColor); }

void TForm::setCaption(const QString& Value) {
  FCaption = CaptionFromLayout(Value);
  setWindowTitle(WindowTitleOf(FCaption));
}

void TForm::setClientWidth(int Value) { resize(std::max(1, Value), height()); }

void TForm::setClientHeight(int Value) { resize(width(), std::max(1, Value)); }

void TForm::setColor(TColor Value) {
  FColor = Value;
  QPalette P = palette();
  P.setColor(QPalette::Window, ToQColor(Value, P));
  setPalette(P);
  setAutoFillBackground(true);
}

void TForm::setFont(const QFont& Value) {
  QFont F = Value;
  if (!QFontDatabase::families().contains(Value.family(), Qt::CaseInsensitive)) {
    F = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    F.setPointSizeF(Value.pointSizeF());
  }
  QWidget::setFont(F);
}

bool TForm::LoadLayout() {
  for (const QMetaObject* Class = metaObject(); Class; Class = Class->superClass()) {
    if (StoredLayouts::TBuild Build = StoredLayouts::Find(Class)) {
      Build(this);
      BindPublishedFields();
      AlignControls(this);
      return true;
    }
  }
  return false;
}

void TForm::BindPublishedFields() {
  const QMetaObject* Class = metaObject();
  for (int I = Class->propertyOffset(); I < Class->propertyCount(); ++I) {
    const QMetaProperty Field = Class->property(I);
    if (!(Field.metaType().flags() & QMetaType::PointerToQObject)) continue;
    QObject* Child = findChild<QObject*>(QString::fromLatin1(Field.name()), Qt::FindDirectChildrenOnly);
    if (Child && Child->metaObject()->inherits(Field.metaType().metaObject()))
      Field.write(this, QVariant(Field.metaType(), &Child));
  }
}

TForm::~TForm() {
  // Here the hide still comes through setVisible below, which QWidget's destructor would not reach.
  if (isVisible()) hide();
}

void TForm::setVisible(bool Visible) {
  if (Visible || !isVisible() || !isWindow()) {
    TControl::setVisible(Visible);
    return;
  }
  // Nothing painted from here until the window is hidden: a new frame would ask for a new callback.
  setUpdatesEnabled(false);
  AwaitLastFrame(windowHandle());
  TControl::setVisible(false);
  setUpdatesEnabled(true);
}

namespace {
// Sees the window's answer to an update request, or its expose, and lets both go on. A frame the
// compositor has not answered in time unexposes the window, but its callback is still alive: only
// the expose that its late answer brings counts.
class TFrameWatch : public QObject {
 public:
  bool Answered = false;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::UpdateRequest ||
        (Event->type() == QEvent::Expose && static_cast<QWindow*>(Watched)->isExposed()))
      Answered = true;
    return false;
  }
};
}  // namespace

bool AwaitLastFrame(QWindow* Window) {
  static const bool Wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  if (!Wayland || !Window || !Window->handle()) return false;
  constexpr int MostMs = 250;
  TFrameWatch Watch;
  Window->installEventFilter(&Watch);
  // Answered at once when no frame is in flight; else when the compositor answers it.
  Window->requestUpdate();
  QElapsedTimer Clock;
  Clock.start();
  while (!Watch.Answered && Clock.elapsed() < MostMs)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 10);
  Window->removeEventFilter(&Watch);
  return Watch.Answered;
}

qreal TForm::Scale() const {
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
  // On X11 a window's scale is its screen's. Qt 6.6 and later (seen on 6.8, not on 6.4) hand the
  // widgets the resize of a move to a screen of another scale before the window's new scale: that
  // resize is X11 keeping the device size, not the user's, and only the screen already tells so.
  static const bool X11 = QGuiApplication::platformName() == QLatin1String("xcb");
  if (X11 && windowHandle() && windowHandle()->screen()) return windowHandle()->screen()->devicePixelRatio();
#endif
  return devicePixelRatioF();
}

void TForm::resizeEvent(QResizeEvent* Event) {
  TControl::resizeEvent(Event);
  if (Scale() != FRatio) {
    FollowScale();
  } else if (!FStale.isEmpty() && Event->size() == FStale) {
    FStale = {};
  } else {
    FStale = {};
    FUnits = Event->size();
  }
  AlignControls(this);
}

void TForm::showEvent(QShowEvent* Event) {
  TControl::showEvent(Event);
  QWindow* Window = windowHandle();
  if (!Window || FScreen) return;
  FRatio = Scale();
  FUnits = size();
  connect(Window, &QWindow::screenChanged, this, [this](QScreen* Screen) {
    WatchScreen(Screen);
    FollowScale();
  });
  WatchScreen(Window->screen());
}

void TForm::WatchScreen(QScreen* Screen) {
  if (FScreen) disconnect(FScreen, nullptr, this, nullptr);
  FScreen = Screen;
  if (!Screen) return;
  // A screen's scale changes with its DPI (on X11 with the desktop's Xft/DPI setting).
  connect(Screen, &QScreen::logicalDotsPerInchChanged, this, &TForm::FollowScale);
  connect(Screen, &QScreen::physicalDotsPerInchChanged, this, &TForm::FollowScale);
}

void TForm::FollowScale() {
  const qreal Ratio = Scale();
  if (Ratio == FRatio || FUnits.isEmpty()) return;
  FRatio = Ratio;
  // X11 keeps the window's device size across the change: the window already has another size
  // in logical pixels, which reaches this widget only later. That report is not the user's resize.
  // Qt 6.6 and later keep a window's logical size across a change of its screen's DPI where X11
  // keeps its device size, so the window may hold FUnits already in logical pixels and not on the
  // screen: it is resized all the same.
  QWindow* Window = windowHandle();
  if (Window) {
    if (Window->size() != FUnits) FStale = Window->size();
    Window->resize(FUnits);
  } else if (size() != FUnits) {
    resize(FUnits);
  }
  // Qt 6.4 tells the widgets of a new scale only when their window moves to another screen, and
  // sizes the backing store anew only when the logical size changes. A screen whose DPI setting
  // changed keeps the window on it at the same logical size: without this the widgets would keep
  // their old device sizes and paint the new scale into a store of the old one's pixels.
  QEvent Change(QEvent::ScreenChangeInternal);
  QCoreApplication::sendEvent(this, &Change);
  for (QWidget* Child : findChildren<QWidget*>()) QCoreApplication::sendEvent(Child, &Change);
  if (QBackingStore* Store = backingStore()) Store->resize(size());
  update();
}
