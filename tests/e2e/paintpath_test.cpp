// SPDX-License-Identifier: MIT
// The view's paint in a real window, on the platform QT_QPA_PLATFORM names (xcb or wayland),
// against a server of the test's own: Xvfb, driven with real X input, or a headless weston, driven
// through the toolkit's own input path (the compositor takes no input from outside). Repaints must
// write straight into the window's backing store there, as they do offscreen; the devices that
// need it (grab(), images of other formats) still get each rectangle through an image of its own,
// and see the same pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

#include "Unit5.h"
#include "inprocess.h"
#include "vcl/application.h"
#include "vcl/input.h"

namespace {

TDisplayServer::TKind Kind = TDisplayServer::X11;
constexpr int TimeoutMs = 10000;

bool WaitFor(const std::function<bool()>& Done) {
  QElapsedTimer Clock;
  Clock.start();
  while (!Done()) {
    if (Clock.elapsed() > TimeoutMs) return false;
    QTest::qWait(10);
  }
  return true;
}

class PaintPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TInputState::Clear();
    Application->CreateForm(Form5);
    Form = Form5;
    Iv = Form->Iv;
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form, TimeoutMs));
    ASSERT_TRUE(WaitFor([&] { return Iv->PaintCounts().Direct + Iv->PaintCounts().ThroughImage > 0; }))
        << "the view never painted";
  }
  void TearDown() override {
    delete Form;
    Form5 = nullptr;
    TInputState::Clear();
  }

  // A free-hand drag along a row of the view, in logical pixels of the view, as the platform's
  // input brings it.
  void Drag(QPoint From, int Length) {
    if (Kind == TDisplayServer::X11) {
      const QPoint A = Iv->mapToGlobal(From), B = Iv->mapToGlobal(From + QPoint(Length, 0));
      QStringList Args{"mousemove", QString::number(A.x()), QString::number(A.y()), "mousedown", "1"};
      for (int X = A.x() + 10; X <= B.x(); X += 10) Args << "mousemove" << QString::number(X) << QString::number(A.y());
      Args << "mouseup" << "1";
      QProcess Tool;
      Tool.start("xdotool", Args);
      ASSERT_TRUE(Tool.waitForFinished(TimeoutMs) && Tool.exitCode() == 0) << "xdotool failed";
    } else {
      QWindow* Window = Form->windowHandle();
      const QPoint At = Iv->mapTo(Form, From);
      QTest::mousePress(Window, Qt::LeftButton, {}, At);
      for (int X = 10; X <= Length; X += 10) QTest::mouseMove(Window, At + QPoint(X, 0));
      QTest::mouseRelease(Window, Qt::LeftButton, {}, At + QPoint(Length, 0));
    }
  }

  // The window's pixels as the display server has them: read back from the X server, or, on
  // Wayland, where a client cannot read the screen, the backing store that was handed over.
  QImage Shown() {
    QCoreApplication::processEvents();
    if (Kind == TDisplayServer::X11)
      return Form->screen()->grabWindow(Form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const auto* Store = dynamic_cast<QImage*>(Form->backingStore()->paintDevice());
    return Store ? Store->convertToFormat(QImage::Format_RGB32) : QImage();
  }

  // A pixel the stroke left on the bitmap (the spray covers only some of its disc), once one is
  // there; the start-up view shows the bitmap 1:1 from its corner, so it is a device pixel too.
  std::optional<QPoint> StrokePixel() {
    std::optional<QPoint> Found;
    WaitFor([&] {
      const TIEBitmap* Bitmap = Iv->GetLayer(0)->Bitmap;
      for (int Y = 0; Y < Bitmap->Height() && !Found; ++Y)
        for (int X = 0; X < Bitmap->Width() && !Found; ++X)
          if (Bitmap->Pixel(X, Y) == TColor(clWhite)) Found = QPoint(X, Y);
      return Found.has_value();
    });
    return Found;
  }

  TForm5* Form = nullptr;
  TImageEnView* Iv = nullptr;
};

constexpr QRgb White = 0xFFFFFFFF;

TEST_F(PaintPathTest, RepaintsAfterDrawingGoStraightIntoTheWindowsBackingStore) {
  const TImageEnView::TPaintCounts Before = Iv->PaintCounts();
  Drag({100, 150}, 200);
  const std::optional<QPoint> Dot = StrokePixel();
  ASSERT_TRUE(Dot) << "the drag painted nothing";
  ASSERT_TRUE(WaitFor([&] { return Iv->PaintCounts().Direct > Before.Direct; }))
      << "the drag's repaints did not go straight into the window";
  const long long AfterDrag = Iv->PaintCounts().Direct;
  Iv->update();
  ASSERT_TRUE(WaitFor([&] { return Iv->PaintCounts().Direct > AfterDrag; })) << "the whole repaint was not direct";
  EXPECT_EQ(Iv->PaintCounts().ThroughImage, 0) << "a rectangle went through an image of its own";
  const QPoint At = Iv->mapTo(Form, QPoint(0, 0)) * Form->devicePixelRatioF() + *Dot;
  EXPECT_EQ(Shown().pixel(At), White) << "the stroke is not on the screen";
}

// Moves a millisecond apart, far faster than the display's frames, each followed by a pass of
// the event loop: every one is painted as it comes, on Wayland as on X11, where nothing waits for
// the compositor's answer to the last frame (that would show each a frame later); and the window
// ends as a full repaint shows it.
TEST_F(PaintPathTest, EveryMoveIsPaintedAsItComesHoweverFastTheyCome) {
  // Twice: a window hidden and shown again paints its moves as before.
  for (const char* When : {"first shown", "hidden and shown again"}) {
    SCOPED_TRACE(When);
    if (std::string(When) != "first shown") {
      Form->hide();
      // X11 says so only once the server has unmapped the window; a show before that would find
      // the window still exposed and not wait for its new exposure.
      ASSERT_TRUE(WaitFor([&] { return !Form->windowHandle()->isExposed(); }));
      Form->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(Form, TimeoutMs));
      ASSERT_TRUE(WaitFor([&] { return !Iv->FramePending(); }));
    }
    QWindow* Window = Form->windowHandle();
    const QPoint From = Iv->mapTo(Form, QPoint(100, When[0] == 'f' ? 300 : 400));
    QTest::mousePress(Window, Qt::LeftButton, {}, From);
    QCoreApplication::processEvents();
    const long long AfterPress = Iv->PaintCounts().Direct;
    int Moves = 0, PaintedAtOnce = 0;
    QElapsedTimer Clock;
    Clock.start();
    while (Clock.elapsed() < 300) {
      const long long Before = Iv->PaintCounts().Direct;
      ++Moves;
      QTest::mouseMove(Window, From + QPoint(2 * (Moves % 400), Moves % 7));
      QCoreApplication::processEvents();
      PaintedAtOnce += Iv->PaintCounts().Direct > Before;
      QThread::usleep(1000);
    }
    EXPECT_EQ(PaintedAtOnce, Moves) << "moves waited for something";
    EXPECT_EQ(Iv->PaintCounts().Direct - AfterPress, Moves);
    EXPECT_FALSE(Iv->FramePending());
    const qreal Ratio = Iv->devicePixelRatioF();
    const QImage Painted = Shown().copy(QRect(Iv->mapTo(Form, QPoint(0, 0)) * Ratio, Iv->size() * Ratio));
    EXPECT_TRUE(Painted == Iv->grab().toImage().convertToFormat(QImage::Format_RGB32))
        << "the window is not what a full repaint shows";
    QTest::mouseRelease(Window, Qt::LeftButton, {}, From + QPoint(2 * (Moves % 400), Moves % 7));
    QCoreApplication::processEvents();
  }
}

// The view wherever a program places it: a child at an offset in its window, painting straight
// into the window's backing store at that offset (even logical pixels, whole device pixels at
// scale 1.5 too), and showing there what a full repaint of the view shows.
TEST_F(PaintPathTest, AViewAtAnOffsetInItsWindowPaintsStraightIntoItsOwnPlace) {
  QWidget Host;
  Host.resize(900, 700);
  TImageEnView View(&Host);
  View.setGeometry(120, 64, 700, 500);
  View.setBackground(QColor(37, 37, 37));
  TIEBitmap& Bitmap = *View.GetLayer(0)->Bitmap;
  Bitmap.Allocate(1920, 1080, ie24RGB, 0x593905);
  Host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Host, TimeoutMs));
  ASSERT_TRUE(WaitFor([&] { return View.PaintCounts().Direct > 0; })) << "the view never painted straight";
  const TImageEnView::TPaintCounts Before = View.PaintCounts();
  // Marks the view repaints on their own, small rectangles all over it: any shift moves them.
  View.BrushTool->BrushColor = clWhite;
  View.BrushTool->BrushFill = iebfSolid;
  View.BrushTool->BrushSize = 5;
  for (const QPoint& P : {QPoint(10, 10), QPoint(300, 40), QPoint(650, 120), QPoint(200, 400), QPoint(690, 490)}) {
    View.BrushTool->StartPainting(P.x(), P.y());
    View.BrushTool->AddToPainting(P.x() + 30, P.y() + 5);
    View.BrushTool->EndPainting();
    QCoreApplication::processEvents();
  }
  for (int I = 0; I < 5; ++I) Bitmap.Canvas->SetPixel(400 + 7 * I, 250 + 3 * I, TColor(0x0000FF));
  ASSERT_TRUE(WaitFor([&] { return View.PaintCounts().Direct >= Before.Direct + 6; }))
      << "the marks' repaints did not go straight into the window";
  EXPECT_EQ(View.PaintCounts().ThroughImage, Before.ThroughImage) << "a rectangle went through an image of its own";

  const qreal Ratio = View.devicePixelRatioF();
  QCoreApplication::processEvents();
  QImage Window;
  if (Kind == TDisplayServer::X11) {
    Window = Host.screen()->grabWindow(Host.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  } else {
    const auto* Store = dynamic_cast<QImage*>(Host.backingStore()->paintDevice());
    ASSERT_NE(Store, nullptr);
    Window = Store->convertToFormat(QImage::Format_RGB32);
  }
  const QImage Shown = Window.copy(QRect(View.pos() * Ratio, View.size() * Ratio));
  const QImage Full = View.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(Shown.size(), Full.size());
  int Wrong = 0;
  for (int Y = 0; Y < Full.height(); ++Y)
    for (int X = 0; X < Full.width(); ++X) Wrong += Shown.pixel(X, Y) != Full.pixel(X, Y);
  EXPECT_EQ(Wrong, 0) << "pixels of the window differ from a full repaint of the view";
}

// What the backing store got straight is what every other device gets through an image.
TEST_F(PaintPathTest, OtherDevicesGetTheSamePixelsThroughAnImage) {
  Drag({100, 150}, 200);
  ASSERT_TRUE(StrokePixel()) << "the drag painted nothing";
  Iv->SetZoom(300);  // rows and columns repeated: the paths differ most here
  Iv->repaint();
  const qreal Ratio = Iv->devicePixelRatioF();
  const QPoint Origin = Iv->mapTo(Form, QPoint(0, 0));
  const QImage Window = Shown();
  ASSERT_FALSE(Window.isNull());
  const QImage Expected =
      Window.copy(QRect(Origin * Ratio, Iv->size() * Ratio)).convertToFormat(QImage::Format_RGB32);

  const auto Into = [&](QImage::Format Format) {
    QImage Out(Iv->size() * Ratio, Format);
    Out.setDevicePixelRatio(Ratio);
    Out.fill(Qt::transparent);
    Iv->render(&Out);
    return Out;
  };
  struct Device {
    const char* Name;
    std::function<QImage()> Paint;
    QSize Scale = {1, 1};
    QImage::Format Precision = QImage::Format_RGB32;
  } Devices[] = {
      {"grab()", [&] { return Iv->grab().toImage(); }},
      {"RGB16 image", [&] { return Into(QImage::Format_RGB16); }, {1, 1}, QImage::Format_RGB16},
      {"RGB888 image", [&] { return Into(QImage::Format_RGB888); }},
      // Of the window's own format, but not the window: it may have been meant for anything.
      {"premultiplied ARGB32 image", [&] { return Into(QImage::Format_ARGB32_Premultiplied); }},
      {"painter scaling by 2 and 3",
       [&] {
         QImage Out(Expected.width() * 2, Expected.height() * 3, QImage::Format_RGB32);
         Out.setDevicePixelRatio(Ratio);
         QPainter Painter(&Out);
         Painter.scale(2, 3);
         Iv->render(&Painter);
         return Out;
       },
       {2, 3}},
  };
  for (const Device& D : Devices) {
    SCOPED_TRACE(D.Name);
    const TImageEnView::TPaintCounts Before = Iv->PaintCounts();
    const QImage Got = D.Paint().convertToFormat(QImage::Format_RGB32);
    const TImageEnView::TPaintCounts After = Iv->PaintCounts();
    EXPECT_EQ(After.Direct, Before.Direct);
    EXPECT_GT(After.ThroughImage, Before.ThroughImage);
    // Compared in the device's own precision and scale.
    const QImage Want = Expected.convertToFormat(D.Precision)
                            .convertToFormat(QImage::Format_RGB32)
                            .scaled(Expected.width() * D.Scale.width(), Expected.height() * D.Scale.height());
    ASSERT_EQ(Got.size(), Want.size());
    EXPECT_TRUE(Got == Want);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  const char* Platform = std::getenv("QT_QPA_PLATFORM");
  if (!Platform || !TDisplayServer::KindOf(Platform, Kind)) {
    std::fprintf(stderr, "QT_QPA_PLATFORM must name xcb or wayland\n");
    return 2;
  }
  RunTestsInProcess(argc, argv, Kind);
}
