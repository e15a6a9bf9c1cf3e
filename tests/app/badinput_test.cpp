// SPDX-License-Identifier: MIT
// Input no one should send, and the program survives it: presses anywhere, wheel far past the
// bounds, windows squeezed to nothing, and long random runs of all of it.
#include <QScreen>
#include <cstring>
#include <random>

#include "support/boxreference.h"
#include "support/formfixture.h"

namespace {

// Adds raw mouse events and a soundness check to the form fixture. A test sends its input, ends
// any stroke still open, then calls ExpectImageIntact, which also compares the screen with the
// bitmap pixel by pixel.
class BadInputTest : public FormFixture {
 protected:
  // Held is the button state after the event, as Qt reports it: a press includes its own button, a
  // release no longer does.
  void MouseAt(QEvent::Type Type, QPointF Logical, Qt::MouseButton Button, Qt::MouseButtons Held,
               Qt::KeyboardModifiers Keys) {
    Send::Mouse(Iv, Type, Logical, Button, Held, Keys);
  }
  void ExpectImageIntact() {
    const TIEBitmap* Bitmap = Iv->GetLayer(0)->Bitmap;
    EXPECT_EQ(Bitmap->Width(), 1920);
    EXPECT_EQ(Bitmap->Height(), 1080);
    EXPECT_TRUE(Iv->Proc->AutoUndo);
    EXPECT_GE(Iv->Zoom(), 1);
    EXPECT_LE(Iv->Zoom(), 10000);
    ExpectWindowShowsTheBitmap();
  }

  // The view painted anew (the sanitizers watch that painting reads only inside the bitmap) and
  // the window as its backing store holds it both show the bitmap through the view's mapping.
  void ExpectWindowShowsTheBitmap() {
    // At ratio 1 a logical pixel is a device pixel, so widths and positions below serve for both.
    ASSERT_EQ(Iv->devicePixelRatioF(), 1);
    // Callers must have released the button first. A failed ASSERT leaves only this function; the
    // calling test goes on.
    ASSERT_FALSE(Iv->BrushTool->Painting());
    const int VW = Iv->width(), VH = Iv->height();
    // A view squeezed to nothing has no pixels to compare.
    if (VW <= 0 || VH <= 0) return;
    const TIEBitmap* Bitmap = Iv->GetLayer(0)->Bitmap;
    const int W = Bitmap->Width(), H = Bitmap->Height();
    std::vector<TIEPixel> Image(std::size_t(W) * std::size_t(H));
    for (int Y = 0; Y < H; ++Y) Bitmap->ReadRow(Y, 0, W, &Image[std::size_t(Y) * std::size_t(W)]);
    TBoxReference Screen(W, H, [&](int Y) { return &Image[std::size_t(Y) * std::size_t(W)]; });
    // One entry more than there are pixels: pixel X spans the bitmap from Columns[X] to Columns[X
    // + 1], and the last pixel needs an end too.
    std::vector<int> Columns(std::size_t(VW) + 1), Rows(std::size_t(VH) + 1);
    for (int X = 0; X <= VW; ++X) Columns[std::size_t(X)] = Iv->XScr2Bmp(X, false);
    for (int Y = 0; Y <= VH; ++Y) Rows[std::size_t(Y)] = Iv->YScr2Bmp(Y, false);
    const TIEPixel Around = PixelOf(Iv->Background());

    const QImage Painted = Form->grab(QRect(0, 0, VW, VH)).toImage().convertToFormat(QImage::Format_RGB32);
    // The window's stored image is only brought up to date by a frame, so grabbing it earlier
    // could show the state before the last input.
    AwaitFrame();
    const QImage Stored = Form->screen()->grabWindow(Form->winId(), 0, 0, VW, VH).toImage();
    std::vector<TIEPixel> Nearest(static_cast<std::size_t>(VW)), Mean(static_cast<std::size_t>(VW));
    for (const auto& [Shown, What] : {std::pair(&Painted, "painted anew"), std::pair(&Stored, "in the window")}) {
      ASSERT_EQ(Shown->size(), QSize(VW, VH)) << What;
      for (int Y = 0; Y < VH; ++Y) {
        const auto* Line = reinterpret_cast<const TIEPixel*>(Shown->constScanLine(Y));
        // The row is first held against plain nearest pixels, with the same bitmap row given as
        // both its start and end. Only if that differs is the averaged row tried, spanning Rows[Y]
        // to Rows[Y + 1], and only below zoom 100; at 100 and above any differing byte fails.
        Screen.ScreenRow(100, Columns, Rows[std::size_t(Y)], Rows[std::size_t(Y)], Around, Nearest.data());
        if (std::memcmp(Line, Nearest.data(), std::size_t(VW) * sizeof(TIEPixel)) == 0) continue;
        ASSERT_LT(Iv->Zoom(), 100) << What << ": row " << Y << " shows other than the bitmap";
        Screen.ScreenRow(Iv->Zoom(), Columns, Rows[std::size_t(Y)], Rows[std::size_t(Y) + 1], Around, Mean.data());
        ASSERT_EQ(std::memcmp(Line, Mean.data(), std::size_t(VW) * sizeof(TIEPixel)), 0)
            << What << ": row " << Y << " shows other than the bitmap, zoomed out";
      }
    }
  }
};

}  // namespace

TEST_F(BadInputTest, PressesAndDragsAnywhereStayInsideTheBitmap) {
  struct Row {
    const char* Name;
    int ZoomOutNotches;
    std::vector<QPointF> Path;
    bool Paints;
  };
  const Row Rows[] = {
      {"on the origin", 0, {{0, 0}}, true},
      {"on the last visible pixel", 0, {{1064, 589}}, true},
      {"off the view's edge", 0, {{-1, -1}, {-40, 300}}, true},
      {"from inside to far outside", 0, {{500, 300}, {-1e6, 4e6}, {3e7, -2e7}}, true},
      {"beside the image, zoomed out", 18, {{300, 300}, {900, 500}}, false},
      {"on the image's far corner, zoomed out", 18, {{19, 10}}, true},
      {"from the image to far beyond, zoomed out", 18, {{5, 5}, {1e5, 1e5}, {-1e5, 1e5}}, true},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    Restart();
    // Positive wheel deltas zoom out here, 120 being one notch; zero notches leave the zoom of the
    // fresh form.
    Wheel(120, R.ZoomOutNotches);
    // The three gestures share one form with no restart between them, so the Ctrl and Alt presses
    // come after a plain one and have its point to start from.
    for (Qt::KeyboardModifiers Keys : {Qt::NoModifier, Qt::ControlModifier, Qt::AltModifier}) {
      MouseAt(QEvent::MouseButtonPress, R.Path.front(), Qt::LeftButton, Qt::LeftButton, Keys);
      for (std::size_t I = 1; I < R.Path.size(); ++I)
        MouseAt(QEvent::MouseMove, R.Path[I], Qt::NoButton, Qt::LeftButton, Keys);
      // Released at the last point of the path; a path of a single point is a click in place.
      MouseAt(QEvent::MouseButtonRelease, R.Path.back(), Qt::LeftButton, Qt::NoButton, Keys);
    }
    EXPECT_EQ(!Painted().empty(), R.Paints);
    ExpectImageIntact();
  }
}

TEST_F(BadInputTest, WheelFarPastBothBoundsStopsAtThem) {
  Wheel(120, 500);
  EXPECT_EQ(Iv->Zoom(), 1);
  // A single event worth a thousand notches, where the line above sent them one at a time.
  Wheel(-120 * 1000);
  EXPECT_EQ(Iv->Zoom(), 10000);
  // Each delta is 1073741823, so the two add up to 2147483646, just inside int's range. The pair
  // of negative ones below does the same at the other end.
  Wheel(std::numeric_limits<int>::max() / 2);
  Wheel(std::numeric_limits<int>::max() / 2);
  EXPECT_EQ(Iv->Zoom(), 1);
  Wheel(std::numeric_limits<int>::min() / 2);
  Wheel(std::numeric_limits<int>::min() / 2);
  EXPECT_EQ(Iv->Zoom(), 10000);
  Click({1064, 589});
  EXPECT_FALSE(Painted().empty());
  ExpectImageIntact();
}

TEST_F(BadInputTest, WindowSqueezedToNothingAndBack) {
  for (QSize Size : {QSize(1, 1), QSize(1065, 1), QSize(1, 625), QSize(4000, 2400), QSize(1065, 625)}) {
    SCOPED_TRACE(testing::Message() << Size.width() << "x" << Size.height());
    Form->resize(Size);
    // Lets the resize and the layout it causes take effect before the click lands.
    QCoreApplication::processEvents();
    Click({0, 0});
    Wheel(120);
    Wheel(-120);
    ExpectImageIntact();
    // The view fills the form except for 35 rows: 625 high leaves 590, and a form 1 high leaves 0,
    // never a negative height.
    EXPECT_EQ(Iv->BoundsRect(), TRect(0, 0, Form->width(), std::max(0, Form->height() - 35)));
  }
  Click({300, 300}, Qt::ControlModifier);
  EXPECT_FALSE(Painted().empty());
}

// Everything at once, in any order: a seeded run of random input, checked for soundness after.
TEST_F(BadInputTest, RandomInputKeepsTheProgramSound) {
  // The standard fixes what mt19937 yields for a seed, so a failing run can be repeated with the
  // same build.
  std::mt19937 Random(20261221);
  auto Pick = [&](int N) { return int(Random() % unsigned(N)); };
  const Qt::KeyboardModifiers Modifiers[] = {Qt::NoModifier, Qt::ControlModifier, Qt::AltModifier,
                                        Qt::ControlModifier | Qt::AltModifier, Qt::ShiftModifier};
  const Qt::MouseButton Buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
  // Four kinds of place: on the view and up to 20 pixels off it, billions of pixels away and so
  // beyond int, in the top-left corner where a zoomed-out image still lies, and at fractions of a
  // pixel.
  auto Where = [&] {
    switch (Pick(4)) {
      case 0:
        return QPointF(Pick(1100) - 20, Pick(640) - 20);
      case 1:
        return QPointF((Pick(2) ? 1 : -1) * double(Random()), (Pick(2) ? 1 : -1) * double(Random()));
      case 2:
        return QPointF(Pick(10), Pick(10));
      default:
        return QPointF(Pick(1065) + 0.37, Pick(590) + 0.81);
    }
  };
  // Whether moves claim the left button. The latest press decides, so a right press during a left
  // drag clears it although no left release was sent, and the moves after it report no button.
  bool Held = false;
  for (int Step = 0; Step < 3000; ++Step) {
    const Qt::KeyboardModifiers K = Modifiers[Pick(5)];
    switch (Pick(10)) {
      case 0:
      case 1: {
        const Qt::MouseButton B = Buttons[Pick(3)];
        MouseAt(QEvent::MouseButtonPress, Where(), B, B, K);
        Held = B == Qt::LeftButton;
        break;
      }
      case 2:
      case 3:
      case 4:
        MouseAt(QEvent::MouseMove, Where(), Qt::NoButton, Held ? Qt::LeftButton : Qt::NoButton, K);
        break;
      case 5:
        // Sent whether or not a press came before it.
        MouseAt(QEvent::MouseButtonRelease, Where(), Qt::LeftButton, Qt::NoButton, K);
        Held = false;
        break;
      case 6:
        // Any amount from -399 to 399, so mostly parts of a notch, and sometimes zero.
        Wheel((Pick(2) ? 1 : -1) * Pick(400));
        break;
      case 7:
        // May arrive in the middle of a stroke, since nothing here waits for a release.
        Keys(Pick(2) ? Qt::Key_Z : Qt::Key_Y, Pick(2) ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
        break;
      case 8:
        // One step in 200 on average, about 15 resizes in the whole run; each size is at least 1
        // by 1.
        if (Pick(20) == 0) Form->resize(Pick(1500) + 1, Pick(900) + 1);
        break;
      default:
        // Calls the form directly with points from the whole range of int, negative ones included.
        Form->LinePoint({int(Random()), int(Random())}, Pick(2));
        break;
    }
  }
  // Ends a stroke the run may have left open, as the check below requires that none is under way.
  MouseAt(QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  ExpectImageIntact();

  // Undo and redo still give back exact images.
  Form->resize(1065, 625);
  Click({200, 200});
  Click({400, 260}, Qt::ControlModifier);
  // Taken after the click and the Ctrl+click. One undo must change the picture, which also proves
  // that the last stroke painted something, and one redo must bring back every pixel.
  const std::vector<TColor> After = Pixels();
  Keys(Qt::Key_Z, Qt::ControlModifier);
  const std::vector<TColor> Before = Pixels();
  EXPECT_NE(Before, After);
  Keys(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_TRUE(Pixels() == After);
}
