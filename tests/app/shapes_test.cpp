// SPDX-License-Identifier: MIT
// Click-driven shapes: the anchor pair, straight strokes and dotted circles, through the real
// press path and through the form's own methods.
#include <cmath>
#include <limits>
#include <optional>
#include <set>

#include "imageview/dab.h"
#include "support/formfixture.h"
#include "support/referencecircle.h"
#include "support/referencedab.h"
#include "support/stampspray.h"

static bool operator<(TPoint A, TPoint B) { return std::tie(A.Y, A.X) < std::tie(B.Y, B.X); }

namespace {

using Points = std::vector<TPoint>;

std::set<TPoint> AsSet(const Points& P) { return {P.begin(), P.end()}; }

// The eight mirrored points of each (a, b), in stamping order.
Points Mirrored(TPoint C, std::initializer_list<TPoint> Steps) {
  Points Out;
  for (TPoint S : Steps) {
    const int a = S.X, b = S.Y;
    for (TPoint P : {TPoint(a, b), TPoint(-a, b), TPoint(a, -b), TPoint(-a, -b), TPoint(b, a), TPoint(-b, a),
                     TPoint(b, -a), TPoint(-b, -a)})
      Out.push_back({C.X + P.X, C.Y + P.Y});
  }
  return Out;
}

// What the brush must have left on the image, replayed from what was drawn. Every dab's spray is
// drawn from the tool's seeded generator, so replaying the same dabs in the same order with a
// generator seeded alike gives the very pixels; a stroke missing, added, moved or out of turn
// gives others.
class TReplay {
 public:
  TReplay(const TIEBrushToolInteraction& Brush, std::vector<TColor> Image, std::uint64_t Seed)
      : FBrush(Brush), FImage(std::move(Image)), FOpen(FImage.size(), false), FRandom(Seed) {}
  // The user's press: a dab into a stroke of its own, merged at the release unless dropped.
  void Press(TPoint At) {
    Drop();
    Dab(At, &FOpen);
  }
  void Release() {
    for (std::size_t I = 0; I < FOpen.size(); ++I)
      if (FOpen[I]) FImage[I] = FBrush.BrushColor;
    Drop();
  }
  // The program's stroke: drops any open one, a dab at From and the run to To, merged at once.
  void Stroke(TPoint From, std::optional<TPoint> To = {}) {
    Drop();
    Dab(From, nullptr);
    if (To)
      ForEachLineDab({From, *To}, std::max(1, TIEDisc(FBrush.BrushSize).Size / 4), TIEDisc(FBrush.BrushSize), Bounds(),
                     [&](int X, int Y) { Dab({X, Y}, nullptr); });
  }
  const std::vector<TColor>& Image() const { return FImage; }

 private:
  static TRect Bounds() { return {0, 0, 1920, 1080}; }
  void Drop() { std::fill(FOpen.begin(), FOpen.end(), false); }
  void Dab(TPoint At, std::vector<bool>* Into) {
    const TIEDisc Disc(FBrush.BrushSize);
    ReferenceDab(At, {Disc, FBrush.BrushFill, FBrush.SprayDensity}, FRandom, Bounds(), [&](int X, int Y) {
      const std::size_t I = std::size_t(Y) * 1920 + std::size_t(X);
      if (Into)
        (*Into)[I] = true;
      else
        FImage[I] = FBrush.BrushColor;
    });
  }
  const TIEBrushToolInteraction& FBrush;
  std::vector<TColor> FImage;
  std::vector<bool> FOpen;
  TIESprayGenerator FRandom;
};

class ShapesTest : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    Watch();
  }
  // From here on what is drawn is checked against a replay; a fresh seed for each.
  TReplay& Watch() {
    Iv->BrushTool->SprayGenerator.Seed(++FSeed);
    Replay.emplace(*Iv->BrushTool, Pixels(), FSeed);
    return *Replay;
  }
  // The image holds what the replay drew since Watch(), to the pixel.
  void ExpectReplayed() {
    const std::vector<TColor> Got = Pixels();
    std::size_t Differ = 0, First = 0;
    for (std::size_t I = Got.size(); I-- > 0;)
      if (Got[I] != Replay->Image()[I]) ++Differ, First = I;
    EXPECT_EQ(Differ, 0u) << "first at " << First % 1920 << "," << First / 1920;
  }
  // The program's circle, called as the form calls it, and the stamps it must have made.
  void Circle(TPoint Centre, int Radius) {
    Watch();
    Form->BresenhamCircle(Centre.X, Centre.Y, Radius, Iv->GetLayer(0)->Bitmap->Canvas, Iv->BrushTool->BrushColor);
  }
  void ExpectStamps(const Points& Expected) {
    for (TPoint P : Expected) Replay->Stroke(P);
    ExpectReplayed();
  }
  // Bitmap pixels that changed since Watch().
  Points Changed() const {
    const std::vector<TColor> Now = Pixels();
    Points Out;
    for (std::size_t I = 0; I < Now.size(); ++I)
      if (Now[I] != Replay->Image()[I]) Out.push_back({int(I % 1920), int(I / 1920)});
    return Out;
  }
  std::optional<TReplay> Replay;

 private:
  std::uint64_t FSeed = 1234;
};

}  // namespace

TEST(PointDistanceTest, HoldsForFarApartAnchors) {
  constexpr int Min = std::numeric_limits<int>::min(), Max = std::numeric_limits<int>::max();
  struct Row {
    TPoint P1, P2;
    double Expected;
  };
  const Row Rows[] = {{{10, 10}, {13, 12}, std::sqrt(13.0)},
                      {{0, 0}, {46341, 0}, 46341},
                      {{-2000000000, 0}, {2000000000, 0}, 4e9},
                      {{Min, Min}, {Max, Max}, std::sqrt(2.0) * 4294967295.0}};
  for (const Row& R : Rows) {
    EXPECT_DOUBLE_EQ(PointDistance(R.P1, R.P2), R.Expected) << R.P1.X << "," << R.P1.Y;
    EXPECT_DOUBLE_EQ(PointDistance(R.P2, R.P1), R.Expected);
  }
}

// Which points get stamped, and how often, for a centre well inside the view.
TEST_F(ShapesTest, CircleStampsEveryThirdStepMirroredEightWays) {
  const TPoint C(500, 300);
  struct Row {
    int Radius;
    Points Expected;
  };
  const Row Rows[] = {
      {0, {}},
      {1, {}},
      {2, {}},
      {3, Mirrored(C, {{2, 2}})},
      {4, Mirrored(C, {{2, 3}})},
      {10, Mirrored(C, {{2, 10}, {5, 9}})},
      {20, Mirrored(C, {{2, 20}, {5, 19}, {8, 18}, {11, 17}, {14, 14}})},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(testing::Message() << "radius " << R.Radius);
    Circle(C, R.Radius);
    ExpectStamps(R.Expected);
  }
}

TEST_F(ShapesTest, LargeCircleIsSymmetricOnTheRingAndMatchesTheFullWalk) {
  const TPoint C(960, 540);
  for (int Radius : {250, 500, 539}) {
    SCOPED_TRACE(Radius);
    Iv->SetZoom(50);  // the whole image in view
    Circle(C, Radius);
    const Points Stamps = ReferenceStamps(C.X, C.Y, Radius, Iv->VisibleBitmapRect());
    ExpectStamps(Stamps);
    // The walk the stamps were checked against is itself the circle's.
    const std::set<TPoint> All = AsSet(Stamps);
    for (TPoint P : All) {
      const int a = P.X - C.X, b = P.Y - C.Y;
      for (TPoint M : {TPoint(-a, b), TPoint(a, -b), TPoint(b, a)})
        EXPECT_TRUE(All.count({C.X + M.X, C.Y + M.Y})) << "no mirror of " << a << "," << b;
      EXPECT_NEAR(std::hypot(a, b), Radius, 1.0);
    }
    EXPECT_NEAR(double(Stamps.size()), 8 * 0.71 * Radius / 3, 8.0 * 2);
  }
}

TEST_F(ShapesTest, CircleIsCutWhereTheViewEndsAndDrawnWhereZoomingOutShowsMore) {
  struct Row {
    const char* Name;
    int ZoomOutNotches;
    TPoint Centre;
    int Radius;
    TRect Admitted;  // the part of the full circle that must be stamped
  };
  const Row Rows[] = {
      {"near the top-left corner", 0, {1, 1}, 10, {0, 0, 1065, 590}},
      {"past the view's right edge at start-up", 0, {1060, 300}, 10, {0, 0, 1065, 590}},
      {"beyond the start-up view", 0, {1500, 500}, 20, {0, 0, 1065, 590}},
      {"beyond the start-up view, zoomed out", 2, {1500, 500}, 20, {0, 0, 1920, 1080}},
      {"past the image's edge, zoomed out", 4, {1915, 1075}, 10, {0, 0, 1920, 1080}},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    Restart();
    Wheel(120, R.ZoomOutNotches);
    Circle(R.Centre, R.Radius);
    Points Expected;
    for (TPoint P : ReferenceStamps(R.Centre.X, R.Centre.Y, R.Radius, {-100000, -100000, 100000, 100000}))
      if (R.Admitted.Contains(P.X, P.Y)) Expected.push_back(P);
    ExpectStamps(Expected);
  }
}

TEST_F(ShapesTest, FarApartAnchorsDrawWithoutOverflowAndReturn) {
  Iv->SetZoom(1);
  struct Row {
    TPoint Centre, Through;
  };
  const Row Rows[] = {
      {{-3000000, 540}, {960, 540}},                      // an arc through the image, checked step by step
      {{-2000000000, 540}, {960, 540}},                   // billions of steps, nearly all invisible
      {{-2000000000, -2000000000}, {2000000000, 2000000000}},  // radius past int: never reaches the image
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(testing::Message() << R.Centre.X << "," << R.Centre.Y);
    Form->FLinePoint1 = R.Centre;
    Form->FLinePoint2 = {};
    Watch();
    Form->LinePoint(R.Through, true);
    const int Radius = int(std::min<double>(std::trunc(PointDistance(R.Centre, R.Through)), 2147483647.0));
    // Every dot lies on a stamp, a stamp within a pixel of the circle, a dot within a pixel of it.
    for (TPoint P : Changed()) EXPECT_NEAR(std::hypot(double(P.X) - R.Centre.X, double(P.Y) - R.Centre.Y), Radius, 2.5);
    EXPECT_TRUE(Iv->Proc->AutoUndo);
  }
  // Arcs through the image, stamp for stamp; the last three enter it after a jump of each length
  // modulo 3, which the dotting must count as steps.
  for (TPoint Centre : {TPoint(-3000000, 540), TPoint(-3000000, -499460), TPoint(-3000000, -499461),
                        TPoint(-3000000, -499462)}) {
    SCOPED_TRACE(testing::Message() << Centre.X << "," << Centre.Y);
    Form->FLinePoint1 = Centre;
    Watch();
    Form->LinePoint({960, 540}, true);
    const int Radius = int(std::trunc(PointDistance(Centre, {960, 540})));
    const Points Stamps = ReferenceStamps(Centre.X, Centre.Y, Radius, Iv->VisibleBitmapRect());
    ASSERT_FALSE(Stamps.empty());
    ExpectStamps(Stamps);
  }
}

// The anchor pair's states, driven by real presses with the keys held.
TEST_F(ShapesTest, AnchorPairFollowsTheClicks) {
  enum Kind { Plain, Ctrl, Alt, CtrlAlt };
  enum Shape { None, Line, Circle };
  struct Click_ {
    Kind Keys;
    TPoint At;
    Shape Draws = None;  // the program's stroke for this click
    TPoint Other = {};   // the line's other end, or the circle's centre
  };
  struct Row {
    const char* Name;
    std::vector<Click_> Clicks;
    TPoint P1, P2;
  };
  const TPoint A(100, 100), B(200, 150), C(300, 120), O(0, 0), Near(103, 102);
  const Row Rows[] = {
      {"plain records", {{Plain, A}}, A, O},
      {"first ctrl only records", {{Ctrl, A}}, A, O},
      {"first alt only records", {{Alt, A}}, A, O},
      {"ctrl draws back to the previous point", {{Plain, A}, {Ctrl, B, Line, A}}, B, A},
      {"ctrl held chains", {{Plain, A}, {Ctrl, B, Line, A}, {Ctrl, C, Line, B}}, C, B},
      {"plain breaks the chain", {{Plain, A}, {Ctrl, B, Line, A}, {Plain, C}, {Ctrl, A, Line, C}}, A, C},
      {"ctrl and alt draw a line", {{Plain, A}, {CtrlAlt, B, Line, A}}, B, A},
      {"alt circles the previous point", {{Plain, A}, {Alt, Near, Circle, A}}, Near, A},
      {"alt from two", {{Plain, A}, {Ctrl, B, Line, A}, {Alt, {B.X + 3, B.Y + 2}, Circle, B}}, {B.X + 3, B.Y + 2}, B},
      {"plain at the origin stays empty", {{Plain, O}, {Ctrl, A}}, A, O},
      {"ctrl at the origin draws, then orphans", {{Plain, A}, {Ctrl, O, Line, A}}, O, A},
      {"orphan ignores ctrl and alt", {{Plain, A}, {Ctrl, O, Line, A}, {Ctrl, B}, {Alt, C}}, O, A},
      {"plain leaves the orphan", {{Plain, A}, {Ctrl, O, Line, A}, {Plain, B}, {Ctrl, C, Line, B}}, C, B},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    Form->FLinePoint1 = Form->FLinePoint2 = {};
    TReplay& Drawn = Watch();
    for (const Click_& K : R.Clicks) {
      const Qt::KeyboardModifiers Keys[] = {Qt::NoModifier, Qt::ControlModifier, Qt::AltModifier,
                                            Qt::ControlModifier | Qt::AltModifier};
      Click(K.At, Keys[K.Keys]);
      // Every press leaves its dab unless the program's stroke drops it.
      Drawn.Press(K.At);
      if (K.Draws == Line) Drawn.Stroke(K.At, K.Other);
      if (K.Draws == Circle)
        for (TPoint P : ReferenceStamps(K.Other.X, K.Other.Y, int(PointDistance(K.At, K.Other)), Iv->VisibleBitmapRect()))
          Drawn.Stroke(P);
      Drawn.Release();
    }
    EXPECT_EQ(Form->FLinePoint1, R.P1);
    EXPECT_EQ(Form->FLinePoint2, R.P2);
    ExpectReplayed();
  }
}

TEST_F(ShapesTest, NotificationsOtherThanPaintStartChangeNothing) {
  Click({100, 100});
  Press({200, 200}, Qt::ControlModifier);  // the state a handler would read
  const std::vector<TColor> Before = Pixels();
  for (int Event = 0; Event <= 73; ++Event) {
    if (Event == ieiPaintStart) continue;
    Form->IvUserInteraction(Iv, TIEUserInteractionEvent(Event), 0);
  }
  EXPECT_EQ(Form->FLinePoint1, TPoint(200, 200));
  EXPECT_EQ(Form->FLinePoint2, TPoint(100, 100));
  EXPECT_TRUE(Pixels() == Before) << "the program drew";
  Release({200, 200}, Qt::ControlModifier);
}

// The brush runs dab by dab between the anchors: solid size 1 shows every dab centre exactly.
TEST_F(ShapesTest, CtrlClickRunsDabsBetweenTheAnchors) {
  struct Row {
    TPoint From, To;
  };
  for (const Row& R : {Row{{50, 60}, {250, 130}}, Row{{400, 400}, {390, 100}}, Row{{10, 500}, {1060, 500}}}) {
    SCOPED_TRACE(testing::Message() << R.To.X << "," << R.To.Y);
    Iv->Proc->Undo();
    Iv->GetLayer(0)->Bitmap->Fill(5847301.0);
    Iv->BrushTool->BrushFill = iebfSolid;
    Iv->BrushTool->BrushSize = 1;
    Click(R.From);
    Click(R.To, Qt::ControlModifier);
    std::set<TPoint> Expected{R.To};
    ForEachLineDab({R.To, R.From}, 1, TIEDisc(1), {0, 0, 1920, 1080}, [&](int X, int Y) { Expected.insert({X, Y}); });
    EXPECT_EQ(AsSet(Painted()), Expected);
  }
}

TEST_F(ShapesTest, CtrlClickSprayStaysOnTheRunAndCoversIt) {
  const TPoint A(100, 400), B(700, 150);
  Click(A);
  Click(B, Qt::ControlModifier);
  Points Centres{B};
  ForEachLineDab({B, A}, 1, TIEDisc(3), {0, 0, 1920, 1080}, [&](int X, int Y) { Centres.push_back({X, Y}); });
  const std::set<TPoint> Dots = AsSet(Painted());
  for (TPoint C : Centres) {
    bool Any = false;
    for (int DY = -1; DY <= 1; ++DY)
      for (int DX = -1; DX <= 1; ++DX) Any = Any || Dots.count({C.X + DX, C.Y + DY});
    EXPECT_TRUE(Any) << "dab " << C.X << "," << C.Y << " left no dot";
  }
  for (TPoint P : Dots) {
    const bool OnRun = std::any_of(Centres.begin(), Centres.end(),
                                   [&](TPoint C) { return std::abs(C.X - P.X) <= 1 && std::abs(C.Y - P.Y) <= 1; });
    EXPECT_TRUE(OnRun) << P.X << "," << P.Y;
  }
}

TEST_F(ShapesTest, AltClickStampsTheFourDiagonalsAndDropsThePressDab) {
  Iv->BrushTool->BrushFill = iebfSolid;  // solid, so the dropped press dab would show
  Click({10, 10});
  Click({13, 12}, Qt::AltModifier);
  std::set<TPoint> Expected;
  for (TPoint S : {TPoint(10, 10), TPoint(8, 8), TPoint(12, 8), TPoint(8, 12), TPoint(12, 12)})
    for (int DY = -1; DY <= 1; ++DY)
      for (int DX = -1; DX <= 1; ++DX) Expected.insert({S.X + DX, S.Y + DY});
  const std::set<TPoint> Got = AsSet(Painted());
  EXPECT_EQ(Got, Expected) << "the plain click's dab, the stamps, and nothing of the alt press";
}

TEST_F(ShapesTest, AltClickThatStampsNothingKeepsThePressDab) {
  Iv->BrushTool->BrushFill = iebfSolid;
  Click({300, 300});
  const std::vector<TColor> Before = Pixels();
  Click({302, 301}, Qt::AltModifier);  // radius 2
  // The press's own dab and nothing else: no stamp.
  const std::vector<TColor> After = Pixels();
  std::set<TPoint> Changed;
  for (std::size_t I = 0; I < After.size(); ++I)
    if (After[I] != Before[I]) Changed.insert({int(I % 1920), int(I / 1920)});
  std::set<TPoint> Dab;
  for (int DY = -1; DY <= 1; ++DY)
    for (int DX = -1; DX <= 1; ++DX) Dab.insert({302 + DX, 301 + DY});
  ASSERT_FALSE(Changed.empty());
  for (TPoint P : Changed) EXPECT_TRUE(Dab.count(P)) << "painted off the press's dab: " << P.X << "," << P.Y;
  for (TPoint P : Dab) EXPECT_EQ(Iv->GetLayer(0)->Bitmap->Pixel(P.X, P.Y), TColor(0xFFFFFF));
  EXPECT_TRUE(Iv->Proc->AutoUndo);
}

TEST_F(ShapesTest, RadiusZeroStillRecordsItsUndoEntry) {
  Form->FLinePoint1 = {400, 300};
  Iv->Proc->ClearAllUndo();
  const std::vector<TColor> Before = Pixels();
  Form->LinePoint({400, 300}, true);
  EXPECT_TRUE(Pixels() == Before) << "something was stamped";
  EXPECT_TRUE(Iv->Proc->CanUndo());
  EXPECT_TRUE(Iv->Proc->AutoUndo);
}

// Each shape, press and all, goes back and comes again with one key; automatic undo ends on.
TEST_F(ShapesTest, ShapeIsOneUndoStep) {
  struct Row {
    const char* Name;
    TPoint From, To;
    Qt::KeyboardModifiers Keys;
  };
  const Row Rows[] = {{"circle", {400, 300}, {460, 380}, Qt::AltModifier},
                      {"straight stroke", {100, 100}, {600, 400}, Qt::ControlModifier}};
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    Restart();
    Click(R.From);
    const std::vector<TColor> Before = Pixels();
    TReplay& Drawn = Watch();
    Click(R.To, R.Keys);
    const std::vector<TColor> With = Pixels();
    // The whole shape, each of its strokes, is in the one step.
    Drawn.Press(R.To);
    if (R.Keys == Qt::AltModifier) {
      const Points Stamps = ReferenceStamps(R.From.X, R.From.Y, int(PointDistance(R.From, R.To)), Iv->VisibleBitmapRect());
      ASSERT_GT(Stamps.size(), 20u);
      for (TPoint P : Stamps) Drawn.Stroke(P);
    } else {
      Drawn.Stroke(R.To, R.From);
    }
    Drawn.Release();
    ExpectReplayed();
    ASSERT_NE(With, Before);
    Keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Pixels() == Before);
    Keys(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(Pixels() == With);
    EXPECT_TRUE(Iv->Proc->AutoUndo);
  }
}

TEST_F(ShapesTest, DragAfterTheProgramsStrokeEndsPaintsNothingMore) {
  Iv->BrushTool->BrushFill = iebfSolid;
  Click({100, 100});
  Press({200, 100}, Qt::ControlModifier);
  const std::vector<TColor> Stroked = Pixels();
  for (TPoint P : {TPoint(200, 300), TPoint(500, 300)}) Move(P, Qt::ControlModifier);
  Release({500, 300}, Qt::ControlModifier);
  EXPECT_TRUE(Pixels() == Stroked) << "the press's drag went on painting after the program ended its stroke";

  Drag({{600, 100}, {600, 400}});
  EXPECT_FALSE(Pixels() == Stroked) << "the next drag must paint again";
}

// The benchmarks' floor for the circle paints the program's very pixels: the press's dab draws
// first and is dropped, then each stamp of the walk, from the same draws. So the floor does the
// least work of this circle, not of another.
TEST_F(ShapesTest, AltClickPaintsWhatTheCirclesFloorPaints) {
  const TPoint Centre(30, 300), Through(1030, 300);
  Click(Centre, Qt::AltModifier);
  constexpr std::uint64_t Seed = 12345;
  Iv->BrushTool->SprayGenerator.Seed(Seed);
  const std::vector<TColor> Before = Pixels();
  Click(Through, Qt::AltModifier);
  const TPoint C(Iv->XScr2Bmp(Centre.X, false), Iv->YScr2Bmp(Centre.Y, false));
  const TPoint T(Iv->XScr2Bmp(Through.X, false), Iv->YScr2Bmp(Through.Y, false));
  std::vector<std::uint32_t> Flat(Before.size()), Dropped(Before.size());
  for (std::size_t I = 0; I < Before.size(); ++I) Flat[I] = PixelOf(Before[I]);
  TIESprayGenerator Random(Seed);
  SprayStamp(Dropped, 1920, 1080, T, Random);
  const std::vector<TPoint> Stamps = ReferenceStamps(C.X, C.Y, int(PointDistance(C, T)), Iv->VisibleBitmapRect());
  ASSERT_GT(Stamps.size(), 100u);
  for (const TPoint& P : Stamps) SprayStamp(Flat, 1920, 1080, P, Random);
  const std::vector<TColor> After = Pixels();
  std::size_t Differ = 0, First = 0;
  for (std::size_t I = After.size(); I-- > 0;)
    if (PixelOf(After[I]) != Flat[I]) ++Differ, First = I;
  EXPECT_EQ(Differ, 0u) << "first at " << First % 1920 << "," << First / 1920;
}
