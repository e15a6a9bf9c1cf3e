// SPDX-License-Identifier: MIT
#include "support/formfixture.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>

#include "vcl/application.h"
#include "vcl/input.h"

// Builds the real form for each test, turns device-pixel gestures into Qt events on its view, and
// reads the layer bitmap back. SetUp must have succeeded before any other helper is used, since
// they go through Iv. Input events pass through Logical first, while bitmap reads use layer 0's
// own coordinates.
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
  // Installed after the first exposure and event pass, so paints delivered up to here are not
  // counted.
  FPaintCounter = new TPaintCounter(Iv);
}

void FormFixture::Restart() {
  TearDown();
  SetUp();
}

void FormFixture::TearDown() {
  // The paint counter is a child of the view and goes with the form, so its pointer is only
  // cleared.
  delete Form;
  FPaintCounter = nullptr;
  Form5 = nullptr;
  TInputState::Clear();
}

QPoint FormFixture::Logical(TPoint Device) const {
  const qreal Ratio = Iv->devicePixelRatioF();
  // Rounding can merge neighbours: at ratio 2, device 3 and 4 both give logical 2.
  return QPoint(int(std::lround(Device.X / Ratio)), int(std::lround(Device.Y / Ratio)));
}

void FormFixture::Press(TPoint Device, Qt::KeyboardModifiers Keys) { Send::Press(Iv, Logical(Device), Keys); }

void FormFixture::Move(TPoint Device, Qt::KeyboardModifiers Keys) { Send::Move(Iv, Logical(Device), Keys); }

void FormFixture::Release(TPoint Device, Qt::KeyboardModifiers Keys) { Send::Release(Iv, Logical(Device), Keys); }

void FormFixture::Click(TPoint Device, Qt::KeyboardModifiers Keys) {
  Press(Device, Keys);
  Release(Device, Keys);
}

void FormFixture::Drag(const std::vector<TPoint>& Path) {
  // Path needs at least one point; a single point gives a press and release without a move.
  Press(Path.front());
  for (std::size_t I = 1; I < Path.size(); ++I) Move(Path[I]);
  Release(Path.back());
}

void FormFixture::Wheel(int AngleDelta, int Times) {
  for (int I = 0; I < Times; ++I) Send::Wheel(Iv, AngleDelta);
}

void FormFixture::AwaitFrame() {
  QElapsedTimer Clock;
  Clock.start();
  while (Iv->FramePending() && Clock.elapsed() < 5000) QTest::qWait(1);
  ASSERT_FALSE(Iv->FramePending()) << "a frame never came";
  QCoreApplication::processEvents();
}

void FormFixture::Keys(int Key, Qt::KeyboardModifiers Modifiers) { Send::Key(Iv, Key, Modifiers); }

std::vector<TColor> FormFixture::Pixels() const {
  const std::vector<TIEPixel> Raw = PixelsOf(*Iv->GetLayer(0)->Bitmap);
  std::vector<TColor> All(Raw.size());
  std::transform(Raw.begin(), Raw.end(), All.begin(), ColorOf);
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
