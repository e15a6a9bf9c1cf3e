// SPDX-License-Identifier: MIT
// The view core without a widget: what it hands out to repaint, and when.
#include "imageview/viewcore.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/coretest.h"

namespace {

constexpr TColor Background{0x403020};

struct ViewCoreTest : testing::Test {
  void SetUp() override {
    View.SetViewSize(200, 150);
    View.Bitmap().Allocate(100, 70, ie24RGB, Background.Value);
    View.BrushTool.BrushSize = 5;
    View.TakeDamage();
  }
  TIEViewCore View;
};

// Marks the view pixels the rectangles cover, checking each stays inside the view.
std::vector<bool> CoverageOf(const std::vector<TRect>& Areas) {
  std::vector<bool> Covered(200 * 150, false);
  for (const TRect& R : Areas) {
    EXPECT_EQ(R.Intersected({0, 0, 200, 150}), R);
    for (int Y = R.Top; Y < R.Bottom; ++Y)
      for (int X = R.Left; X < R.Right; ++X) Covered[std::size_t(Y) * 200 + X] = true;
  }
  return Covered;
}

// What changes while locked is kept, and handed out in full once the last lock is gone.
TEST_F(ViewCoreTest, DamageWaitsForTheLastUnlock) {
  for (int Depth : {1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << Depth << " locks");
    for (int I = 0; I < Depth; ++I) View.Lock();
    ASSERT_TRUE(View.Locked());

    std::vector<TRect> Changed;
    Changed.push_back(View.BrushTool.StartPainting(10, 10));
    Changed.push_back(View.BrushTool.AddToPainting(30, 15));
    Changed.push_back(View.BrushTool.EndPainting());
    Changed.push_back(View.BrushTool.StartPainting(90, 60));
    View.Bitmap().SetPixel(50, 50, clWhite);
    Changed.push_back({50, 50, 51, 51});
    for (int I = 0; I < Depth; ++I) {
      EXPECT_TRUE(View.TakeDamage().empty()) << "before unlock " << I;
      View.Unlock();
    }
    EXPECT_FALSE(View.Locked());
    const std::vector<bool> Covered = CoverageOf(View.TakeDamage());
    for (const TRect& Bmp : Changed) {
      const TRect Scr = View.Transform().BmpToScr(Bmp);
      for (int Y = Scr.Top; Y < Scr.Bottom; ++Y)
        for (int X = Scr.Left; X < Scr.Right; ++X)
          EXPECT_TRUE(Covered[std::size_t(Y) * 200 + X]) << "not repainted: " << X << "," << Y;
    }
    // Nothing left over for the next time.
    EXPECT_TRUE(View.TakeDamage().empty());
    View.BrushTool.CancelPainting();
    View.TakeDamage();
  }
}

TEST_F(ViewCoreTest, UnlockedEachChangeIsHandedOutAsItIs) {
  const TIEViewTransform& T = View.Transform();
  View.BrushTool.StartPainting(10, 10);
  EXPECT_EQ(View.TakeDamage(), std::vector<TRect>{TRect(8, 8, 13, 13)});  // the dab exactly: at 100 %, a shift
  const TRect Added = View.BrushTool.AddToPainting(20, 10);
  EXPECT_EQ(Added, TRect(9, 8, 23, 13));
  EXPECT_EQ(View.TakeDamage(), std::vector<TRect>{T.BmpToScr(Added)});
  // The merge writes the stroke's bounds, which the view showed over the bitmap already.
  const TRect Merged = View.BrushTool.EndPainting();
  EXPECT_EQ(T.BmpToScr(Merged), TRect(8, 8, 23, 13));
  EXPECT_TRUE(View.TakeDamage().empty());
  // A stroke dropped with nothing painted reports nothing.
  View.BrushTool.CancelPainting();
  EXPECT_TRUE(View.TakeDamage().empty());
}

TEST_F(ViewCoreTest, ExtraUnlocksDoNotCount) {
  View.Unlock();
  View.Unlock();
  View.Lock();
  View.Lock();
  View.Bitmap().SetPixel(5, 5, clWhite);
  View.Unlock();
  EXPECT_TRUE(View.TakeDamage().empty());
  View.Unlock();
  EXPECT_EQ(View.TakeDamage().size(), 1u);
}

// The owner hears once that damage waits, and again only after taking it; never while locked.
TEST_F(ViewCoreTest, TellsItsOwnerOnceWhileDamageWaits) {
  int Told = 0;
  View.OnDamage = [&] { ++Told; };
  View.Bitmap().SetPixel(1, 1, clWhite);
  View.BrushTool.StartPainting(20, 20);
  View.BrushTool.EndPainting();
  EXPECT_EQ(Told, 1);
  View.TakeDamage();
  View.SetZoom(200);
  EXPECT_EQ(Told, 2);
  View.TakeDamage();
  View.Lock();
  View.Bitmap().SetPixel(2, 2, clWhite);
  View.DamageAll();
  EXPECT_EQ(Told, 2);
  View.Unlock();
  EXPECT_EQ(Told, 3);
  View.Unlock();  // nothing held, nothing new
  EXPECT_EQ(Told, 3);
}

// A zoom, a new view size or a new bitmap size moves every pixel: the whole view, once.
TEST_F(ViewCoreTest, WholeViewChangesHandOutTheViewOnce) {
  struct TCase {
    const char* Name;
    void (*Change)(TIEViewCore&);
    TRect Expected;
  };
  const TCase Cases[] = {
      {"zoom", [](TIEViewCore& V) { V.SetZoom(200); }, {0, 0, 200, 150}},
      {"wheel", [](TIEViewCore& V) { V.ZoomSteps(-2, 20); }, {0, 0, 200, 150}},
      {"view size", [](TIEViewCore& V) { V.SetViewSize(120, 90); }, {0, 0, 120, 90}},
      {"bitmap size", [](TIEViewCore& V) { V.Bitmap().Allocate(1000, 700, ie24RGB, 0); }, {0, 0, 200, 150}},
      {"everything", [](TIEViewCore& V) { V.DamageAll(); }, {0, 0, 200, 150}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    View.Lock();
    View.BrushTool.StartPainting(10, 10);
    C.Change(View);
    View.BrushTool.EndPainting();
    View.Unlock();
    EXPECT_EQ(View.TakeDamage(), std::vector<TRect>{C.Expected});
    View.SetViewSize(200, 150);
    View.SetZoom(100);
    View.Bitmap().Allocate(100, 70, ie24RGB, Background.Value);
    View.TakeDamage();
  }
}

// Zoomed, a changed bitmap pixel repaints every device pixel that shows it, and nothing off the view.
TEST_F(ViewCoreTest, DamageFollowsZoomAndScroll) {
  View.Bitmap().Allocate(1000, 700, ie24RGB, Background.Value);
  struct TCase {
    double Zoom;
    TPoint Device;  // the bitmap pixel shown here changes
  };
  const TCase Cases[] = {{400, {100, 75}}, {400, {0, 0}}, {400, {199, 149}}, {50, {199, 149}}, {33, {17, 5}}, {250, {101, 2}}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Zoom << " %, " << C.Device.X << "," << C.Device.Y);
    View.SetZoom(C.Zoom);
    View.TakeDamage();
    const TIEViewTransform& T = View.Transform();
    const TPoint Pixel(T.XScr2Bmp(C.Device.X), T.YScr2Bmp(C.Device.Y));
    View.Bitmap().SetPixel(Pixel.X, Pixel.Y, clWhite);
    const std::vector<bool> Covered = CoverageOf(View.TakeDamage());
    int Shows = 0;
    for (int Y = 0; Y < 150; ++Y)
      for (int X = 0; X < 200; ++X)
        if (T.XScr2Bmp(X) == Pixel.X && T.YScr2Bmp(Y) == Pixel.Y) {
          ++Shows;
          EXPECT_TRUE(Covered[std::size_t(Y) * 200 + X]) << "not repainted: " << X << "," << Y;
        }
    EXPECT_GE(Shows, 1);
  }
}

}  // namespace
