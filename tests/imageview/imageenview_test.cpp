// SPDX-License-Identifier: MIT
// The image view as the user meets it: painting under the mouse, the notifications it raises,
// the wheel, and the undo keys.
#include <QBackingStore>
#include <QSignalSpy>

#include "support/formfixture.h"

using ImageViewTest = FormFixture;

namespace {
struct Notifications {
  std::vector<TIEUserInteractionEvent> Events;
  explicit Notifications(TImageEnView* Iv) {
    QObject::connect(Iv, &TImageEnView::OnUserInteraction, Iv,
                     [this](TObject*, TIEUserInteractionEvent Event, int) { Events.push_back(Event); });
  }
};

bool Near(TPoint P, TPoint Q, int Distance) {
  return std::abs(P.X - Q.X) <= Distance && std::abs(P.Y - Q.Y) <= Distance;
}
}  // namespace

TEST_F(ImageViewTest, FreeHandDragPaintsUnderThePointerAndRaisesItsEvents) {
  Notifications Seen(Iv);
  Iv->BrushTool->SprayGenerator.Seed(7);
  Drag({{100, 100}, {140, 100}, {140, 130}});
  EXPECT_EQ(Seen.Events, (std::vector<TIEUserInteractionEvent>{ieiPaintStart, ieiPainting, ieiPainting, ieiPaintEnd}));
  const std::vector<TPoint> Dots = Painted();
  ASSERT_FALSE(Dots.empty());
  for (TPoint P : Dots) {
    const bool OnFirst = P.Y >= 99 && P.Y <= 101 && P.X >= 99 && P.X <= 141;
    const bool OnSecond = P.X >= 139 && P.X <= 141 && P.Y >= 99 && P.Y <= 131;
    EXPECT_TRUE(OnFirst || OnSecond) << P.X << "," << P.Y;
    EXPECT_EQ(Iv->GetLayer(0)->Bitmap->Pixel(P.X, P.Y), TColor(0xFFFFFF));
  }
  // Spray, but dense enough that every stretch of the path shows.
  for (TPoint Along : {TPoint(100, 100), TPoint(120, 100), TPoint(140, 100), TPoint(140, 115), TPoint(140, 130)})
    EXPECT_TRUE(std::any_of(Dots.begin(), Dots.end(), [&](TPoint P) { return Near(P, Along, 3); }))
        << Along.X << "," << Along.Y;
}

TEST_F(ImageViewTest, StrokeShowsLiveAndReachesTheBitmapOnRelease) {
  Iv->BrushTool->BrushFill = iebfSolid;
  Press({300, 200});
  EXPECT_EQ(Iv->GetLayer(0)->Bitmap->Pixel(300, 200), StartBlue) << "merged before the release";
  EXPECT_EQ(Iv->grab().toImage().pixelColor(300, 200), QColor(255, 255, 255)) << "not shown while painting";
  Release({300, 200});
  EXPECT_EQ(Iv->GetLayer(0)->Bitmap->Pixel(300, 200), TColor(0xFFFFFF));
}

TEST_F(ImageViewTest, ProgramBrushCallsRaiseNothing) {
  Notifications Seen(Iv);
  Iv->BrushTool->StartPainting(10, 10);
  Iv->BrushTool->AddToPainting(50, 50);
  Iv->BrushTool->EndPainting();
  EXPECT_TRUE(Seen.Events.empty());
  EXPECT_FALSE(Painted().empty());
}

TEST_F(ImageViewTest, PressesThatPaintNothingStartNothing) {
  Notifications Seen(Iv);
  Iv->MouseInteractGeneral = {};
  Click({100, 100});
  Iv->MouseInteractGeneral = {miBrushTool};
  Send::Mouse(Iv, QEvent::MouseButtonPress, Logical({100, 100}), Qt::RightButton, Qt::RightButton);
  Send::Mouse(Iv, QEvent::MouseButtonRelease, Logical({100, 100}), Qt::RightButton, Qt::NoButton);
  EXPECT_TRUE(Seen.Events.empty());
  EXPECT_TRUE(Painted().empty());
  EXPECT_FALSE(Iv->Proc->CanUndo());
}

TEST_F(ImageViewTest, WheelZoomsByTwentyPercentAboutTheCentre) {
  struct Row {
    int Delta;
    int Notches;
    double Zoom;
  };
  // Rolling away from the user (positive delta) zooms out.
  const Row Rows[] = {{120, 1, 80}, {120, 3, 51}, {120, 17, 2}, {120, 30, 1}, {-120, 1, 120},
                      {-120, 3, 173}, {-120, 60, 10000}, {60, 1, 100}, {60, 2, 80}, {30, 8, 64}};
  for (const Row& R : Rows) {
    SCOPED_TRACE(testing::Message() << R.Delta << " x" << R.Notches);
    Iv->SetZoom(100);
    Wheel(R.Delta, R.Notches);
    EXPECT_EQ(Iv->Zoom(), R.Zoom);
    Wheel(-R.Delta * R.Notches);  // leave no half notch behind for the next row
  }
}

TEST_F(ImageViewTest, ScreenToBitmapFollowsZoomAndScroll) {
  struct Row {
    int Notches;  // > 0 zooms out
    TPoint Device;
    TPoint Bitmap;
  };
  // At 100 % the view shows (0, 0) at its corner; zoomed in, the centre stays put.
  const Row Rows[] = {{0, {0, 0}, {0, 0}},          {0, {1064, 589}, {1064, 589}}, {0, {-5, 700}, {-5, 700}},
                      {1, {0, 0}, {0, 0}},          {1, {100, 50}, {125, 62}},     {2, {1064, 589}, {1662, 920}},
                      {-1, {600, 300}, {588, 299}}, {-1, {0, 0}, {88, 49}},        {-2, {0, 0}, {162, 90}}};
  for (const Row& R : Rows) {
    SCOPED_TRACE(testing::Message() << R.Notches << " notches, " << R.Device.X << "," << R.Device.Y);
    Restart();
    Wheel(R.Notches > 0 ? 120 : -120, std::abs(R.Notches));
    EXPECT_EQ(TPoint(Iv->XScr2Bmp(R.Device.X, false), Iv->YScr2Bmp(R.Device.Y, false)), R.Bitmap);
  }
}

TEST_F(ImageViewTest, ClickLandsOnTheBitmapPixelUnderItAtAnyZoom) {
  Iv->BrushTool->BrushFill = iebfSolid;
  Iv->BrushTool->BrushSize = 1;
  for (int Notches : {-3, 2}) {
    SCOPED_TRACE(Notches);
    Iv->SetZoom(100);
    Wheel(Notches > 0 ? 120 : -120, std::abs(Notches));
    const TPoint Device(400, 250);
    const TPoint Expected(Iv->XScr2Bmp(Device.X, false), Iv->YScr2Bmp(Device.Y, false));
    const QColor Before = Iv->grab().toImage().pixelColor(Device.X, Device.Y);
    Click(Device);
    EXPECT_EQ(Iv->GetLayer(0)->Bitmap->Pixel(Expected.X, Expected.Y), TColor(0xFFFFFF));
    // Zoomed out the pixel under the click shows the mean of those it covers.
    const QColor After = Iv->grab().toImage().pixelColor(Device.X, Device.Y);
    if (Iv->Zoom() >= 100)
      EXPECT_EQ(After, QColor(255, 255, 255));
    else
      EXPECT_GT(After.red(), Before.red());
  }
}

TEST_F(ImageViewTest, UndoAndRedoKeysKeepOneLevel) {
  const std::vector<TColor> Blank = Pixels();
  Drag({{100, 100}, {200, 100}});
  const std::vector<TColor> First = Pixels();
  Drag({{100, 300}, {200, 300}});
  const std::vector<TColor> Second = Pixels();
  ASSERT_NE(First, Blank);
  ASSERT_NE(Second, First);
  EXPECT_TRUE(Iv->hasFocus()) << "a press gives the view the keyboard";

  struct Step {
    int Key;
    Qt::KeyboardModifiers Keys;
    const std::vector<TColor>* Expected;
  };
  const Step Steps[] = {
      {Qt::Key_Z, Qt::ControlModifier, &First},                      // undo the second stroke
      {Qt::Key_Z, Qt::ControlModifier, &First},                      // one level only
      {Qt::Key_Y, Qt::ControlModifier, &Second},                     // redo
      {Qt::Key_Y, Qt::ControlModifier, &Second},                     // nothing more to redo
      {Qt::Key_Z, Qt::ControlModifier, &First},                      //
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, &Second}  // the desktop's own redo key
  };
  for (const Step& S : Steps) {
    Keys(S.Key, S.Keys);
    EXPECT_TRUE(Pixels() == *S.Expected) << "after key " << S.Key << " with " << S.Keys;
  }
}

TEST_F(ImageViewTest, UndoWhileDraggingDropsTheOpenStroke) {
  Drag({{100, 100}, {200, 100}});
  const std::vector<TColor> Before = Pixels();
  Press({300, 300});
  Keys(Qt::Key_Z, Qt::ControlModifier);
  Release({300, 300});
  EXPECT_TRUE(Pixels() == Before);
}

TEST_F(ImageViewTest, LockedViewRepaintsOnceAfterTheLastUnlock) {
  Iv->BrushTool->BrushFill = iebfSolid;
  QCoreApplication::processEvents();
  const int Before = PaintEvents();
  Iv->LockUpdate();
  Iv->LockPaint();
  for (int X = 10; X < 1000; X += 50) {
    Iv->BrushTool->StartPainting(X, 100);
    Iv->BrushTool->EndPainting();
  }
  Iv->UnlockPaint();
  QCoreApplication::processEvents();
  EXPECT_EQ(PaintEvents(), Before) << "painted while still locked";
  Iv->UnlockUpdate();
  Iv->Update();
  QCoreApplication::processEvents();
  EXPECT_EQ(PaintEvents(), Before + 1);
  EXPECT_EQ(Iv->grab().toImage().pixelColor(960, 100), QColor(255, 255, 255));
}

// A window with an alpha channel (Wayland's) shows whatever the view paints with its top byte
// clear as a hole: image, live stroke and background must all reach it opaque.
TEST_F(ImageViewTest, PaintsOnlyOpaquePixels) {
  Iv->BrushTool->BrushFill = iebfSolid;
  Press({300, 200});
  for (int NotchesOut : {0, 6}) {  // 100 %, then far enough out that the background shows
    Wheel(120, NotchesOut);
    SCOPED_TRACE(testing::Message() << "zoom " << Iv->Zoom());
    QImage Window(Iv->size(), QImage::Format_ARGB32_Premultiplied);
    Window.fill(Qt::transparent);
    Iv->render(&Window);
    int Clear = 0;
    for (int Y = 0; Y < Window.height(); ++Y)
      for (int X = 0; X < Window.width(); ++X) Clear += qAlpha(Window.pixel(X, Y)) != 255;
    EXPECT_EQ(Clear, 0);
  }
  Release({300, 200});
}

// The paint writes straight into the window's backing store: what the window shows there must
// be the image under zoom, at the view's place in the window, and the background beyond it.
TEST(ImageViewPaint, BackingStoreShowsTheImageAtTheViewsPlace) {
  QWidget Window;
  Window.resize(400, 300);
  auto* View = new TImageEnView(&Window);
  View->setGeometry(13, 7, 200, 100);
  View->setBackground(QColor(37, 37, 37));
  TIEBitmap& Bitmap = *View->GetLayer(0)->Bitmap;
  Bitmap.Allocate(40, 30, ie24RGB, 0x00FF00, 255);
  Bitmap.SetPixel(5, 3, 0x0000FF);
  View->SetZoom(200);
  Window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  QCoreApplication::processEvents();
  Window.repaint();
  const auto* Store = dynamic_cast<QImage*>(Window.backingStore()->paintDevice());
  ASSERT_NE(Store, nullptr);
  const qreal Ratio = Store->devicePixelRatio();
  // Read raw: an RGB32 image reports its top byte as 0xFF whatever it holds, and a window with an
  // alpha channel would show a clear one as a hole.
  const auto At = [&](int X, int Y) {
    return reinterpret_cast<const QRgb*>(Store->constScanLine(int(Y * Ratio)))[int(X * Ratio)];
  };
  struct Case {
    int X, Y;  // logical, in the window
    QRgb Shown;  // opaque
  } Cases[] = {{13 + 10, 7 + 6, 0xFFFF0000}, {13 + 11, 7 + 7, 0xFFFF0000}, {13 + 12, 7 + 6, 0xFF00FF00},
               {13, 7, 0xFF00FF00},          {13 + 79, 7 + 59, 0xFF00FF00}, {13 + 80, 7 + 10, 0xFF252525},
               {13 + 10, 7 + 60, 0xFF252525}};
  for (const Case& C : Cases) EXPECT_EQ(At(C.X, C.Y), C.Shown) << C.X << "," << C.Y;
}
