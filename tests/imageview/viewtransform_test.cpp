// SPDX-License-Identifier: MIT
#include "imageview/viewtransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "support/coretest.h"

namespace {

constexpr int IntMin = std::numeric_limits<int>::min();
constexpr int IntMax = std::numeric_limits<int>::max();

TIEViewTransform Make(int ViewW, int ViewH, int BmpW, int BmpH, double Zoom = 100) {
  TIEViewTransform T;
  T.SetViewSize(ViewW, ViewH);
  T.SetBitmapSize(BmpW, BmpH);
  T.SetZoom(Zoom);
  return T;
}

double Scale(const TIEViewTransform& T) { return T.Zoom() / 100.0; }
double CentreX(const TIEViewTransform& T) { return T.OriginX() + T.ViewWidth() / 2.0 / Scale(T); }
double CentreY(const TIEViewTransform& T) { return T.OriginY() + T.ViewHeight() / 2.0 / Scale(T); }

// Whatever the zoom, view and bitmap, a zoomed image larger than the view is scrolled no further
// than its edges, and a smaller one sits at the left / top.
void ExpectScrollInRange(const TIEViewTransform& T) {
  const double ShownW = T.ViewWidth() / Scale(T), ShownH = T.ViewHeight() / Scale(T);
  if (ShownW >= T.BitmapWidth()) {
    EXPECT_EQ(T.OriginX(), 0.0);
  } else {
    EXPECT_GE(T.OriginX(), 0.0);
    EXPECT_LE(T.OriginX(), T.BitmapWidth() - ShownW + 1e-9);
  }
  if (ShownH >= T.BitmapHeight()) {
    EXPECT_EQ(T.OriginY(), 0.0);
  } else {
    EXPECT_GE(T.OriginY(), 0.0);
    EXPECT_LE(T.OriginY(), T.BitmapHeight() - ShownH + 1e-9);
  }
}

TEST(ViewZoom, WheelNotchesOfTwentyPercent) {
  struct TCase {
    const char* Name;
    int Steps;
    std::vector<double> Zooms;  // after each notch, from 100
  };
  const TCase Cases[] = {
      {"out",
       -1,
       {80, 64, 51, 41, 33, 26, 21, 17, 14, 11, 9, 7, 6, 5, 4, 3, 2, 1, 1, 1}},
      {"in",
       1,
       {120, 144, 173, 208, 250, 300, 360, 432, 518, 622, 746, 895, 1074, 1289, 1547, 1856, 2227, 2672, 3206, 3847,
        4616, 5539, 6647, 7976, 9571, 10000, 10000}},
  };
  for (const TCase& C : Cases) {
    TIEViewTransform T = Make(1065, 590, 1920, 1080);
    for (std::size_t I = 0; I < C.Zooms.size(); ++I) {
      SCOPED_TRACE(testing::Message() << C.Name << ", notch " << I + 1);
      T.ZoomSteps(C.Steps, 20);
      EXPECT_EQ(T.Zoom(), C.Zooms[I]);
      // Several notches at once go through the same points.
      TIEViewTransform Once = Make(1065, 590, 1920, 1080);
      Once.ZoomSteps(C.Steps * int(I + 1), 20);
      EXPECT_EQ(Once.Zoom(), C.Zooms[I]);
    }
  }
}

TEST(ViewZoom, NotchRounding) {
  struct TCase {
    double From;
    int Steps, Percent;
    double Expected;
  };
  const TCase Cases[] = {
      {4, 1, 10, 5},          // 0.4 rounds to 0: at least one point
      {5, -1, 10, 4},         //
      {49, 1, 1, 50},         // 0.49 -> at least one
      {50, 1, 1, 51},         // 0.5 rounds up
      {100, 2, 8, 117},       // 108, then 8.64 -> 9
      {100, 0, 20, 100},      //
      {100, 1, 0, 101},       // no percent still moves a point
      {9990, 1, 20, 10000},   // capped
      {10000, -1, 20, 8000},  //
      {1, -1, 20, 1},         //
      {2, -3, 50, 1},         //
      {100, 1, 1000, 1100},   //
      {100, -1, 1000, 1},     //
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.From << "% " << C.Steps << " notches of " << C.Percent << "%");
    TIEViewTransform T = Make(800, 600, 1000, 1000, C.From);
    T.ZoomSteps(C.Steps, C.Percent);
    EXPECT_EQ(T.Zoom(), C.Expected);
  }
}

TEST(ViewZoom, ExtremeNotchCountsStopAtTheLimits) {
  struct TCase {
    int Steps, Percent;
    double Expected;
  };
  const TCase Cases[] = {{IntMin, 20, 1},      {IntMax, 20, 10000},  {-1000000, 1, 1},     {1000000, 1, 10000},
                         {1, IntMax, 10000},   {-1, IntMax, 1},      {IntMin, IntMax, 1},  {IntMax, IntMax, 10000}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Steps << " notches of " << C.Percent << "%");
    TIEViewTransform T = Make(800, 600, 1000, 1000);
    T.ZoomSteps(C.Steps, C.Percent);
    EXPECT_EQ(T.Zoom(), C.Expected);
    ExpectScrollInRange(T);
  }
}

TEST(ViewZoom, SetZoomStaysInRange) {
  struct TCase {
    double Percent, Expected;
  };
  const TCase Cases[] = {{0, 1},       {-50, 1},      {0.5, 1},          {1, 1},
                         {33.3, 33.3}, {10000, 10000}, {10000.5, 10000}, {1e300, 10000},
                         {std::numeric_limits<double>::quiet_NaN(), 250}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "SetZoom(" << C.Percent << ")");
    TIEViewTransform T = Make(800, 600, 1000, 1000, 250);
    T.SetZoom(C.Percent);
    EXPECT_EQ(T.Zoom(), C.Expected);
  }
  for (double Inf : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    TIEViewTransform T = Make(800, 600, 1000, 1000, 250);
    T.SetZoom(Inf);
    EXPECT_GE(T.Zoom(), TIEViewTransform::MinZoom);
    EXPECT_LE(T.Zoom(), TIEViewTransform::MaxZoom);
    EXPECT_TRUE(std::isfinite(T.OriginX()) && std::isfinite(T.OriginY()));
  }
}

TEST(ViewMapping, ScreenToBitmapFloorsAtEachZoom) {
  struct TCase {
    double Zoom;
    int Scr, Bmp;
  };
  // A 5x5 bitmap fits the view at every zoom, so it sits at the top-left: the origin is 0.
  const TCase Cases[] = {
      {100, 0, 0},   {100, 99, 99},  {100, 250, 250}, {100, -1, -1},
      {200, 0, 0},   {200, 1, 0},    {200, 2, 1},     {200, 199, 99},  {200, 200, 100}, {200, -1, -1}, {200, -2, -1},
      {200, -3, -2}, {300, 2, 0},    {300, 3, 1},     {300, -1, -1},   {50, 1, 2},      {50, -1, -2},  {33, 10, 30},
      {33, -1, -4},  {1, 1, 100},    {1, -1, -100},   {10000, 99, 0},  {10000, 100, 1}, {10000, -1, -1},
      {400, 399, 99}, {400, 400, 100},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Zoom << "%, device " << C.Scr);
    const TIEViewTransform T = Make(1000, 800, 5, 5, C.Zoom);
    ASSERT_EQ(T.OriginX(), 0.0);
    ASSERT_EQ(T.OriginY(), 0.0);
    EXPECT_EQ(T.XScr2Bmp(C.Scr), C.Bmp);
    EXPECT_EQ(T.YScr2Bmp(C.Scr), C.Bmp);
  }
}

TEST(ViewMapping, ScreenToBitmapFollowsTheScroll) {
  // Zooming to 200% about the centre (500, 400) of a large image scrolls to (250, 200).
  const TIEViewTransform T = Make(1000, 800, 4000, 3000, 200);
  ASSERT_EQ(T.OriginX(), 250.0);
  ASSERT_EQ(T.OriginY(), 200.0);
  EXPECT_EQ(T.XScr2Bmp(0), 250);
  EXPECT_EQ(T.XScr2Bmp(1), 250);
  EXPECT_EQ(T.XScr2Bmp(2), 251);
  EXPECT_EQ(T.XScr2Bmp(-1), 249);
  EXPECT_EQ(T.XScr2Bmp(500), 500);
  EXPECT_EQ(T.YScr2Bmp(0), 200);
  EXPECT_EQ(T.YScr2Bmp(-1), 199);
  EXPECT_EQ(T.YScr2Bmp(400), 400);
  EXPECT_EQ(T.XBmp2Scr(250), 0);
  EXPECT_EQ(T.XBmp2Scr(251), 2);
  EXPECT_EQ(T.YBmp2Scr(199), -2);
}

// Back at 100 % after zooming about the centre the origin may lie between pixels: each device
// pixel still shows the bitmap pixel its position floors to, as from a whole-pixel origin.
TEST(ViewMapping, At100PercentFromAnyOriginEachPixelFloors) {
  struct TCase {
    double Via;  // the zoom passed through
  } Cases[] = {{33}, {51}, {144}, {100}};
  for (const TCase& C : Cases) {
    TIEViewTransform T = Make(1001, 599, 4000, 3000, C.Via);
    T.SetZoom(100);
    SCOPED_TRACE(testing::Message() << "via " << C.Via << "%, origin (" << T.OriginX() << "," << T.OriginY() << ")");
    for (int V = -3; V < 1010; ++V) {
      ASSERT_EQ(T.XScr2Bmp(V), int(std::floor(T.OriginX() + V))) << "column " << V;
      ASSERT_EQ(T.YScr2Bmp(V), int(std::floor(T.OriginY() + V))) << "row " << V;
    }
  }
}

// Every device pixel that shows a bitmap pixel of the rectangle is inside its repaint rectangle,
// which is at most a pixel or two larger on each side.
TEST(ViewMapping, BmpToScrCoversEveryDevicePixelShowingTheRect) {
  const double Zooms[] = {1, 7, 33, 51, 64, 100, 144, 173, 300, 1289, 10000};
  const TRect Rects[] = {{0, 0, 1, 1}, {10, 20, 11, 21}, {3, 5, 40, 9}, {0, 0, 1920, 1080}, {1000, 500, 1003, 777},
                         {1919, 1079, 1920, 1080}};
  std::vector<TIEViewTransform> Views;
  for (double Zoom : Zooms) Views.push_back(Make(1065, 590, 1920, 1080, Zoom));
  // 100 % scrolled by whole pixels: zoomed out past the image and back, the view sits at the far
  // corner.
  Views.push_back(Make(1065, 590, 1920, 1080, 10));
  Views.back().SetZoom(100);
  ASSERT_EQ(Views.back().OriginX(), 1920 - 1065);
  for (const TIEViewTransform& T : Views) {
    for (const TRect& R : Rects) {
      SCOPED_TRACE(testing::Message() << T.Zoom() << "% from (" << T.OriginX() << "," << T.OriginY() << "), rect ("
                                      << R.Left << "," << R.Top << "," << R.Right << "," << R.Bottom << ")");
      const TRect Scr = T.BmpToScr(R);
      int First = -1, Last = -1;
      for (int X = 0; X < T.ViewWidth(); ++X) {
        const int B = T.XScr2Bmp(X);
        if (B < R.Left || B >= R.Right) continue;
        if (First < 0) First = X;
        Last = X;
        EXPECT_TRUE(X >= Scr.Left && X < Scr.Right) << "device column " << X;
      }
      if (First >= 0) {
        EXPECT_GE(Scr.Left, First - 2);
        EXPECT_LE(Scr.Right, Last + 3);
      }
      First = -1;
      for (int Y = 0; Y < T.ViewHeight(); ++Y) {
        const int B = T.YScr2Bmp(Y);
        if (B < R.Top || B >= R.Bottom) continue;
        if (First < 0) First = Y;
        Last = Y;
        EXPECT_TRUE(Y >= Scr.Top && Y < Scr.Bottom) << "device row " << Y;
      }
      if (First >= 0) {
        EXPECT_GE(Scr.Top, First - 2);
        EXPECT_LE(Scr.Bottom, Last + 3);
      }
      // Clipped to the view.
      if (!Scr.IsEmpty()) {
        EXPECT_GE(Scr.Left, 0);
        EXPECT_GE(Scr.Top, 0);
        EXPECT_LE(Scr.Right, T.ViewWidth());
        EXPECT_LE(Scr.Bottom, T.ViewHeight());
      }
    }
  }
  EXPECT_TRUE(Make(100, 100, 50, 50).BmpToScr({}).IsEmpty());
}

TEST(ViewZoom, ZoomKeepsTheBitmapPointAtTheCentre) {
  // Scrolled in on a large image, then the view shrunk: the centre is now (1625, 1225), away from
  // any edge, so no zoom from 40% up needs clamping.
  TIEViewTransform T = Make(4000, 3000, 8000, 6000, 400);
  T.SetViewSize(1000, 800);
  ASSERT_DOUBLE_EQ(CentreX(T), 1625);
  ASSERT_DOUBLE_EQ(CentreY(T), 1225);
  const double Zooms[] = {40, 51, 100, 173, 333.3, 1000, 10000, 64, 1289};
  for (double Z : Zooms) {
    SCOPED_TRACE(testing::Message() << Z << "%");
    T.SetZoom(Z);
    EXPECT_NEAR(CentreX(T), 1625, 1e-6);
    EXPECT_NEAR(CentreY(T), 1225, 1e-6);
  }
  for (int Steps : {3, -5, 12, -1, 20, -20}) {
    SCOPED_TRACE(testing::Message() << Steps << " notches");
    T.ZoomSteps(Steps, 8);
    EXPECT_NEAR(CentreX(T), 1625, 1e-6);
    EXPECT_NEAR(CentreY(T), 1225, 1e-6);
  }
}

TEST(ViewScroll, ZoomingOutNearAnEdgeClampsToIt) {
  // The centre (500, 400) is nearer the top-left than half a view at 60%.
  TIEViewTransform T = Make(1000, 800, 4000, 3000, 400);
  ASSERT_EQ(T.OriginX(), 375.0);
  T.SetZoom(60);
  EXPECT_EQ(T.OriginX(), 0.0);
  EXPECT_EQ(T.OriginY(), 0.0);
  EXPECT_EQ(T.XScr2Bmp(0), 0);
}

TEST(ViewScroll, ShrinkingTheBitmapClampsToItsFarEdge) {
  TIEViewTransform T = Make(1000, 800, 4000, 3000, 400);  // scrolled to (375, 300), 250x200 shown
  T.SetBitmapSize(400, 350);
  EXPECT_EQ(T.OriginX(), 150.0);
  EXPECT_EQ(T.OriginY(), 150.0);
  // The last column and row end exactly at the view's far edge.
  EXPECT_EQ(T.XScr2Bmp(T.ViewWidth() - 1), 399);
  EXPECT_EQ(T.XScr2Bmp(T.ViewWidth()), 400);
  EXPECT_EQ(T.YScr2Bmp(T.ViewHeight() - 1), 349);
  EXPECT_EQ(T.YScr2Bmp(T.ViewHeight()), 350);
}

TEST(ViewScroll, StaysInRangeThroughAnySequence) {
  std::mt19937 Random(99);
  auto Below = [&](unsigned N) { return int(Random() % N); };
  TIEViewTransform T = Make(1065, 590, 1920, 1080);
  for (int I = 0; I < 3000; ++I) {
    const int Op = Below(5);
    if (Op == 0) T.SetZoom(1 + Below(12000));
    if (Op == 1) T.ZoomSteps(Below(21) - 10, 1 + Below(40));
    if (Op == 2) T.SetViewSize(Below(3000), Below(2000));
    if (Op == 3) T.SetBitmapSize(Below(5000), Below(5000));
    if (Op == 4) T.SetZoom(T.Zoom());
    SCOPED_TRACE(testing::Message() << "op " << I << " (" << Op << "): zoom " << T.Zoom() << ", view "
                                    << T.ViewWidth() << "x" << T.ViewHeight() << ", bitmap " << T.BitmapWidth() << "x"
                                    << T.BitmapHeight());
    ExpectScrollInRange(T);
    if (HasFailure()) return;
  }
}

TEST(ViewScroll, ASmallImageSitsAtTheLeftAndTop) {
  struct TCase {
    int BmpW, BmpH;
    double Zoom;
    bool XAtEdge, YAtEdge;
  };
  // View 1000x800.
  const TCase Cases[] = {
      {300, 200, 100, true, true},  {300, 200, 333, true, true},    {300, 200, 1, true, true},
      {3000, 200, 200, false, true}, {200, 3000, 200, true, false},  {1000, 800, 100, true, true},
      {1200, 900, 150, false, false}, {1920, 1080, 51, true, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.BmpW << "x" << C.BmpH << " at " << C.Zoom << "%");
    // Zoomed in first, so the centre-keeping zoom has a scroll to carry over.
    TIEViewTransform T = Make(1000, 800, C.BmpW, C.BmpH, 10000);
    T.SetZoom(C.Zoom);
    if (C.XAtEdge) {
      EXPECT_EQ(T.OriginX(), 0.0);
      EXPECT_EQ(T.XBmp2Scr(0), 0);
      EXPECT_EQ(T.XScr2Bmp(0), 0);
    } else {
      EXPECT_GT(T.OriginX(), 0.0);
    }
    if (C.YAtEdge) {
      EXPECT_EQ(T.OriginY(), 0.0);
      EXPECT_EQ(T.YBmp2Scr(0), 0);
      EXPECT_EQ(T.YScr2Bmp(0), 0);
    } else {
      EXPECT_GT(T.OriginY(), 0.0);
    }
    ExpectScrollInRange(T);
  }
}

// The visible rectangle holds every bitmap pixel a device pixel of the view shows, and reaches
// past them by no more than the part of a pixel that one device pixel covers when zoomed out.
void ExpectVisibleRectShown(const TIEViewTransform& T) {
  const int Slack = int(std::ceil(100 / T.Zoom()));
  const auto Span = [](int Lo, int Hi) { return std::make_pair(Lo, Hi); };
  std::pair<int, int> X = Span(IntMax, IntMin), Y = Span(IntMax, IntMin);
  for (int S = 0; S < T.ViewWidth(); ++S) {
    const int B = T.XScr2Bmp(S);
    if (B >= 0 && B < T.BitmapWidth()) X = Span(std::min(X.first, B), std::max(X.second, B + 1));
  }
  for (int S = 0; S < T.ViewHeight(); ++S) {
    const int B = T.YScr2Bmp(S);
    if (B >= 0 && B < T.BitmapHeight()) Y = Span(std::min(Y.first, B), std::max(Y.second, B + 1));
  }
  const TRect V = T.VisibleBitmapRect();
  EXPECT_EQ(V.Intersected({0, 0, T.BitmapWidth(), T.BitmapHeight()}), V);
  EXPECT_EQ(V.Left, X.first);
  EXPECT_EQ(V.Top, Y.first);
  EXPECT_GE(V.Right, X.second);
  EXPECT_LE(V.Right, X.second + Slack - 1);
  EXPECT_GE(V.Bottom, Y.second);
  EXPECT_LE(V.Bottom, Y.second + Slack - 1);
}

TEST(ViewVisible, AtStartAndZoomingOut) {
  TIEViewTransform T = Make(1065, 590, 1920, 1080);
  EXPECT_EQ(T.VisibleBitmapRect(), TRect(0, 0, 1065, 590));
  for (int Notch = 1; T.Zoom() > 1; ++Notch) {
    T.ZoomSteps(-1, 20);
    SCOPED_TRACE(testing::Message() << "notch " << Notch << ", " << T.Zoom() << "%");
    ExpectVisibleRectShown(T);
    const bool Fits = 1920 * Scale(T) <= 1065 && 1080 * Scale(T) <= 590;
    if (Fits)
      EXPECT_EQ(T.VisibleBitmapRect(), TRect(0, 0, 1920, 1080));
    else
      EXPECT_NE(T.VisibleBitmapRect(), TRect(0, 0, 1920, 1080));
    // 51% is the first notch at which the whole image fits.
    EXPECT_EQ(Fits, T.Zoom() <= 51);
  }
}

TEST(ViewVisible, ZoomedInAndScrolled) {
  for (double Zoom : {120.0, 173.0, 333.0, 1074.0, 10000.0}) {
    SCOPED_TRACE(testing::Message() << Zoom << "%");
    TIEViewTransform T = Make(1065, 590, 1920, 1080, Zoom);
    ExpectVisibleRectShown(T);
    T.SetBitmapSize(700, 300);  // clamps the scroll to the far edges
    ExpectVisibleRectShown(T);
  }
  EXPECT_TRUE(Make(0, 590, 1920, 1080).VisibleBitmapRect().IsEmpty());
  EXPECT_TRUE(Make(1065, 0, 1920, 1080).VisibleBitmapRect().IsEmpty());
  EXPECT_TRUE(Make(1065, 590, 0, 0).VisibleBitmapRect().IsEmpty());
}

// Inputs at the ends of int saturate instead of overflowing (UBSan watches these in CI).
TEST(ViewMapping, ExtremeInputsSaturate) {
  struct TCase {
    double Zoom;
    int Scr, Bmp;
  };
  const TCase Cases[] = {
      {1, IntMax, IntMax},           {1, IntMin, IntMin},           {1, IntMax / 100 + 1, IntMax},
      {10000, IntMax, IntMax / 100}, {10000, IntMin, IntMin / 100 - 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Zoom << "%, device " << C.Scr);
    const TIEViewTransform T = Make(1000, 800, 0, 0, C.Zoom);
    EXPECT_EQ(T.XScr2Bmp(C.Scr), C.Bmp);
    EXPECT_EQ(T.YScr2Bmp(C.Scr), C.Bmp);
  }
  for (double Zoom : {1.0, 100.0, 10000.0}) {
    SCOPED_TRACE(testing::Message() << Zoom << "%");
    const TIEViewTransform T = Make(1000, 800, IntMax, IntMax, Zoom);
    ExpectScrollInRange(T);
    EXPECT_EQ(T.BmpToScr({IntMin, IntMin, IntMax, IntMax}), TRect(0, 0, 1000, 800));
    EXPECT_TRUE(T.BmpToScr({IntMax - 1, IntMax - 1, IntMax, IntMax}).IsEmpty());
    EXPECT_TRUE(T.BmpToScr({IntMin, IntMin, IntMin + 1, IntMin + 1}).IsEmpty());
    if (Zoom == 10000.0) {
      EXPECT_EQ(T.XBmp2Scr(IntMax), IntMax);
      EXPECT_EQ(T.XBmp2Scr(IntMin), IntMin);
      EXPECT_EQ(T.YBmp2Scr(IntMax), IntMax);
      EXPECT_EQ(T.YBmp2Scr(IntMin), IntMin);
    }
  }
  // A view and a bitmap at the largest sizes.
  TIEViewTransform Huge = Make(IntMax, IntMax, IntMax, IntMax, 1);
  EXPECT_EQ(Huge.VisibleBitmapRect(), TRect(0, 0, IntMax, IntMax));
  Huge.SetZoom(10000);
  ExpectScrollInRange(Huge);
  EXPECT_FALSE(Huge.VisibleBitmapRect().IsEmpty());
  EXPECT_EQ(Huge.BmpToScr({0, 0, IntMax, IntMax}), TRect(0, 0, IntMax, IntMax));
}

}  // namespace
