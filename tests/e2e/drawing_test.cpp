// SPDX-License-Identifier: MIT
// Painting with the pointer and the keyboard, checked on the screen.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#include "pixels.h"
#include "programfixture.h"

namespace {

// A size-3 dab reaches 1.5 px from its centre, which is within a pixel of the path; one more for
// margin. Farther white is paint in the wrong place.
constexpr double Slack = 3.0;
// An octant of a circle of radius 100 or more takes over twenty stamps of at least a pixel each.
constexpr int MinPerOctant = 10;

std::function<bool(const QImage&)> Covers(const Path& Along) {
  return [Along](const QImage& Shot) { return !FirstBare(Shot, Along); };
}

std::function<bool(const QImage&)> Shows(const QImage& Expected) {
  return [View = ViewOf(Expected)](const QImage& Shot) { return ViewOf(Shot) == View; };
}

std::function<bool(const QImage&)> Differs(const QImage& From) {
  return [Same = Shows(From)](const QImage& Shot) { return !Same(Shot); };
}

std::function<bool(QPoint)> NearRing(QPoint Centre, double Radius) {
  return [=](QPoint P) { return std::abs(std::hypot(P.x() - Centre.x(), P.y() - Centre.y()) - Radius) <= 1.5; };
}

struct RingPaint {
  std::array<int, 8> PerOctant{};  // white on the ring, by direction from the centre
  std::vector<QPoint> Strays;      // white neither on the ring nor on the centre's own dab
};

RingPaint Ring(const QImage& Shot, QPoint Centre, double Radius) {
  RingPaint Paint;
  for (const QPoint& P : WhitePixels(Shot)) {
    const QPoint D = P - Centre;
    if (std::abs(D.x()) <= 2 && std::abs(D.y()) <= 2) continue;
    if (std::abs(std::hypot(D.x(), D.y()) - Radius) > Slack) {
      Paint.Strays.push_back(P);
      continue;
    }
    const double Turn = (std::atan2(D.y(), D.x()) + std::numbers::pi) / (2 * std::numbers::pi);
    ++Paint.PerOctant[std::size_t(std::min(7, int(Turn * 8)))];
  }
  return Paint;
}

// Pixels of Area that show anything but the plain image.
std::vector<QPoint> MarkedPixels(const QImage& Shot, const QRect& Area) {
  std::vector<QPoint> Out;
  for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
    for (int X = Area.left(); X <= Area.right(); ++X)
      if (Shot.pixel(X, Y) != ImageBlue) Out.push_back({X, Y});
  return Out;
}

bool AllOctants(const RingPaint& Paint) {
  return std::all_of(Paint.PerOctant.begin(), Paint.PerOctant.end(), [](int N) { return N >= MinPerOctant; });
}

}  // namespace

class Drawing : public ProgramFixture {
 protected:
  // Ctrl+Z takes back exactly the last step, and Ctrl+Y brings it back as it was drawn.
  void ExpectUndoThenRedo(const QImage& Before, const QImage& After, const char* Step) {
    Key("ctrl+z");
    EXPECT_TRUE(Await(Shows(Before))) << "Ctrl+Z did not take back exactly " << Step;
    Key("ctrl+y");
    EXPECT_TRUE(Await(Shows(After))) << "Ctrl+Y did not bring back " << Step << " as drawn";
  }

  // A plain click at Centre, then an Alt+click at Through: the window before the circle, and with
  // it. Both stay empty where either did not show.
  void ClickThenAltClick(QPoint Centre, QPoint Through, std::optional<QImage>& Before, std::optional<QImage>& Circle) {
    Click(Centre);
    Before = Await(Covers({Centre}));
    ASSERT_TRUE(Before) << "no paint under the plain click";
    KeyDown("alt");
    Click(Through);
    KeyUp("alt");
    Circle = Await(Differs(*Before));
    ASSERT_TRUE(Circle) << "the Alt+click drew nothing";
  }
};

TEST_F(Drawing, DragPaintsUnderThePointerAndUndoRedoAreExact) {
  ASSERT_EQ(CountOtherThan(Start, ViewArea, {ImageBlue}), 0);
  const Path Drag{{300, 200}, {360, 250}, {440, 210}, {520, 290}, {600, 260}};
  Press(Drag[0]);
  ASSERT_TRUE(Await(Covers({Drag[0]}))) << "no paint under the press";
  std::optional<QImage> Drawn;
  for (std::size_t I = 1; I < Drag.size(); ++I) {
    // One move at a time: moves that queue up are merged into one by the toolkit.
    MoveTo(Drag[I]);
    Drawn = Await(Covers(Path(Drag.begin(), Drag.begin() + I + 1)));
    ASSERT_TRUE(Drawn) << "no paint along the drag up to point " << I;
  }
  Release();

  EXPECT_EQ(FarFrom(WhitePixels(*Drawn), Drag, Slack), std::vector<QPoint>{});
  // Spray leaves about half the pixels on the path bare even where dabs overlap.
  EXPECT_LT(WhiteShare(*Drawn, [&](QPoint P) { return DistanceToPath(P, Drag) <= 1.0; }), 0.8)
      << "the brush paints solid, not spray";
  EXPECT_EQ(CountOtherThan(*Drawn, ViewArea, {ImageBlue, BrushWhite}), 0);

  ExpectUndoThenRedo(Start, *Drawn, "the stroke");
}

TEST_F(Drawing, CtrlClicksDrawSegmentsBackToThePreviousPointEachUndoneAlone) {
  const QPoint A{200, 150}, B{420, 260}, C{300, 450};
  Click(A);
  ASSERT_TRUE(Await(Covers({A}))) << "no paint under the plain click";
  KeyDown("ctrl");
  Click(B);
  const std::optional<QImage> First = Await(Covers({B, A}));
  Click(C);
  const std::optional<QImage> Both = Await(Covers({A, B, C}));
  KeyUp("ctrl");
  ASSERT_TRUE(First) << "no segment from the first Ctrl+click back to the plain click";
  ASSERT_TRUE(Both) << "no segment from the second Ctrl+click back to the first";

  EXPECT_EQ(FarFrom(WhitePixels(*Both), {A, B, C}, Slack), std::vector<QPoint>{});
  EXPECT_EQ(CountOtherThan(*Both, ViewArea, {ImageBlue, BrushWhite}), 0);

  ExpectUndoThenRedo(*First, *Both, "the last segment");
}

TEST_F(Drawing, AltClickDrawsACircleAroundThePreviousClickAsOneUndoStep) {
  const QPoint Centre{500, 300};
  const QPoint Through = Centre + QPoint(60, 80);  // 100 px away
  std::optional<QImage> Before, Circle;
  ASSERT_NO_FATAL_FAILURE(ClickThenAltClick(Centre, Through, Before, Circle));

  const RingPaint Paint = Ring(*Circle, Centre, 100);
  EXPECT_EQ(Paint.Strays, std::vector<QPoint>{}) << "paint off the circle of radius 100";
  for (std::size_t I = 0; I < Paint.PerOctant.size(); ++I)
    EXPECT_GE(Paint.PerOctant[I], MinPerOctant) << "octant " << I << " of the circle is (nearly) bare";
  // Spray stamped on one step in three leaves about four fifths of the ring bare; stamping every
  // step, or solid, covers over half of it.
  EXPECT_LT(WhiteShare(*Circle, NearRing(Centre, 100)), 0.35) << "the circle is not dotted";
  EXPECT_EQ(CountOtherThan(*Circle, ViewArea, {ImageBlue, BrushWhite}), 0);

  ExpectUndoThenRedo(*Before, *Circle, "the whole circle");
}

TEST_F(Drawing, CircleStampsOnlyWhatTheViewShows) {
  // Near the view's bottom-right corner, about half the circle lies on image pixels off the view.
  const QPoint Centre{1000, 540}, Through{1000, 440};
  std::optional<QImage> Before, Circle;
  ASSERT_NO_FATAL_FAILURE(ClickThenAltClick(Centre, Through, Before, Circle));
  const std::vector<QPoint> Whites = WhitePixels(*Circle);
  EXPECT_TRUE(std::any_of(Whites.begin(), Whites.end(), [](QPoint P) { return P.x() >= ViewArea.right() - 6; }))
      << "the circle stops short of the view's right edge";
  EXPECT_TRUE(std::any_of(Whites.begin(), Whites.end(), [](QPoint P) { return P.y() >= ViewArea.bottom() - 6; }))
      << "the circle stops short of the view's bottom edge";

  // Zoomed out far enough, the view shows the whole image with background beside it.
  std::optional<QImage> Whole = Circle;
  for (int Notch = 0; Notch < 8 && Whole && Whole->pixel(ViewArea.bottomRight()) != Around; ++Notch) {
    Wheel({500, 300}, 4, 1);
    Whole = Await(Differs(*Whole));
  }
  ASSERT_TRUE(Whole && Whole->pixel(ViewArea.bottomRight()) == Around) << "the wheel did not zoom out";
  QRect Image;
  for (int Y = ViewArea.top(); Y <= ViewArea.bottom(); ++Y)
    for (int X = ViewArea.left(); X <= ViewArea.right(); ++X)
      if (Whole->pixel(X, Y) != Around) Image |= QRect(X, Y, 1, 1);
  ASSERT_FALSE(Image.isEmpty());
  int Beside = 0;
  for (int Y = Image.top(); Y <= Image.bottom(); ++Y)
    for (int X = Image.left(); X <= Image.right(); ++X) Beside += Whole->pixel(X, Y) == Around;
  EXPECT_EQ(Beside, 0) << "the image is not one rectangle";
  EXPECT_NEAR(double(Image.width()) / Image.height(), 1920.0 / 1080.0, 0.02);

  // Back to image pixels; a stamp on the view's last column still paints one beyond it, and one
  // screen pixel now spans about two image pixels, showing their mean.
  std::vector<QPoint> OnImage, OffView;
  for (const QPoint& P : MarkedPixels(*Whole, Image)) {
    const QPoint Bmp((P.x() - Image.left()) * 1920 / Image.width(), (P.y() - Image.top()) * 1080 / Image.height());
    OnImage.push_back(Bmp);
    if (Bmp.x() >= ViewArea.width() + 4 || Bmp.y() >= ViewArea.height() + 4) OffView.push_back(Bmp);
  }
  EXPECT_GE(OnImage.size(), 10u) << "the zoomed-out view lost the circle";
  EXPECT_EQ(OffView, std::vector<QPoint>{}) << "stamps on image pixels the view did not show";
}

struct FirstClickCase {
  const char* Name;
  const char* Modifier;
  bool Circle;
};

void PrintTo(const FirstClickCase& Case, std::ostream* Out) { *Out << Case.Name; }

class FirstModifiedClick : public ProgramFixture, public ::testing::WithParamInterface<FirstClickCase> {};

TEST_P(FirstModifiedClick, OnlyRecordsThePoint) {
  const QPoint A{400, 200}, B{490, 320};  // 150 px apart
  KeyDown(GetParam().Modifier);
  Click(A);
  Click(B);
  if (GetParam().Circle) {
    const std::optional<QImage> Circle = Await([A](const QImage& Shot) { return AllOctants(Ring(Shot, A, 150)); });
    KeyUp(GetParam().Modifier);
    ASSERT_TRUE(Circle) << "the second Alt+click drew no circle around the first";
    EXPECT_EQ(Ring(*Circle, A, 150).Strays, std::vector<QPoint>{});
  } else {
    const std::optional<QImage> Line = Await(Covers({B, A}));
    KeyUp(GetParam().Modifier);
    ASSERT_TRUE(Line) << "the second Ctrl+click drew no segment back to the first";
    EXPECT_EQ(FarFrom(WhitePixels(*Line), {A, B}, Slack), std::vector<QPoint>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Drawing, FirstModifiedClick,
                         ::testing::Values(FirstClickCase{"Ctrl", "ctrl", false}, FirstClickCase{"Alt", "alt", true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });
