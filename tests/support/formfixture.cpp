#include "support/formfixture.h"

#include <QWheelEvent>
#include <cmath>

#include "vcl/application.h"
#include "vcl/input.h"

namespace {
class TPaintCounter : public QObject {
 public:
  TPaintCounter(QObject* Parent, int& Count) : QObject(Parent), FCount(Count) {}
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) ++FCount;
    return false;
  }

 private:
  int& FCount;
};
}  // namespace

void FormFixture::SetUp() {
  // A synthetic modifier otherwise carries over from the last case.
  TInputState::Clear();
  Application->CreateForm(Form5);
  Form = Form5;
  Iv = Form->Iv;
  ASSERT_NE(Iv, nullptr);
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form));
  QCoreApplication::processEvents();
  FPaintCounter = new TPaintCounter(Iv, FPaintEvents);
  Iv->installEventFilter(FPaintCounter);
}

void FormFixture::Restart() {
  TearDown();
  SetUp();
}

void FormFixture::TearDown() {
  delete FPaintCounter;
  FPaintCounter = nullptr;
  delete Form;
  Form5 = nullptr;
  TInputState::Clear();
}

QPoint FormFixture::Logical(TPoint Device) const {
  const qreal Ratio = Iv->devicePixelRatioF();
  return QPoint(int(std::lround(Device.X / Ratio)), int(std::lround(Device.Y / Ratio)));
}

namespace {
// Sent as they are: QTest would move a press at (0, 0) to the widget's centre.
void SendMouse(QWidget* To, QEvent::Type Type, QPoint At, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Keys) {
  QMouseEvent Event(Type, QPointF(At), To->mapToGlobal(QPointF(At)), Qt::LeftButton, Buttons, Keys);
  QCoreApplication::sendEvent(To, &Event);
}
}  // namespace

void FormFixture::Press(TPoint Device, Qt::KeyboardModifiers Keys) {
  SendMouse(Iv, QEvent::MouseButtonPress, Logical(Device), Qt::LeftButton, Keys);
}

void FormFixture::Release(TPoint Device, Qt::KeyboardModifiers Keys) {
  SendMouse(Iv, QEvent::MouseButtonRelease, Logical(Device), Qt::NoButton, Keys);
}

void FormFixture::Click(TPoint Device, Qt::KeyboardModifiers Keys) {
  Press(Device, Keys);
  Release(Device, Keys);
}

void FormFixture::Drag(const std::vector<TPoint>& Path) {
  Press(Path.front());
  for (std::size_t I = 1; I < Path.size(); ++I) {
    QMouseEvent Move(QEvent::MouseMove, QPointF(Logical(Path[I])), Iv->mapToGlobal(QPointF(Logical(Path[I]))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Iv, &Move);
  }
  Release(Path.back());
}

void FormFixture::Wheel(int AngleDelta, int Times) {
  const QPointF At(Iv->width() / 2.0, Iv->height() / 2.0);
  for (int I = 0; I < Times; ++I) {
    QWheelEvent Event(At, Iv->mapToGlobal(At), QPoint(), QPoint(0, AngleDelta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(Iv, &Event);
  }
}

void FormFixture::Keys(int Key, Qt::KeyboardModifiers Modifiers) {
  QTest::keyClick(Iv, Qt::Key(Key), Modifiers);
}

std::vector<TColor> FormFixture::Pixels() const {
  const TIEBitmap* Bitmap = Iv->GetLayer(0)->Bitmap;
  std::vector<TColor> All;
  All.reserve(std::size_t(Bitmap->Width()) * Bitmap->Height());
  for (int Y = 0; Y < Bitmap->Height(); ++Y)
    for (int X = 0; X < Bitmap->Width(); ++X) All.push_back(Bitmap->Pixel(X, Y));
  return All;
}

std::vector<TPoint> FormFixture::Painted() const {
  const TIEBitmap* Bitmap = Iv->GetLayer(0)->Bitmap;
  std::vector<TPoint> Points;
  for (int Y = 0; Y < Bitmap->Height(); ++Y)
    for (int X = 0; X < Bitmap->Width(); ++X)
      if (Bitmap->Pixel(X, Y) != StartBlue) Points.push_back({X, Y});
  return Points;
}
