// SPDX-License-Identifier: MIT
// A press beside the image waits: its drag begins the stroke where its first dab paints, and the
// program hears of the stroke then, with that event's position and keys.
#include <algorithm>
#include <cmath>

#include "support/formfixture.h"

namespace {

class PendingStrokeTest : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    Iv->BrushTool->SprayGenerator.Seed(77);
    // Zoomed out to 41 %, the 1920-pixel image ends at view column 787; grey lies beyond.
    Wheel(120, 4);
    ASSERT_EQ(Iv->Zoom(), 41);
  }
  TPoint Bmp(TPoint Device) const { return {Iv->XScr2Bmp(Device.X, false), Iv->YScr2Bmp(Device.Y, false)}; }
};

}  // namespace

TEST_F(PendingStrokeTest, DragFromTheGreyPaintsFromTheImagesEdgeAsOneUndoStep) {
  const std::vector<TColor> Before = Pixels();
  // One move from the grey far into the image: the first dab lies at the edge, not at the move's end.
  Drag({{900, 200}, {300, 200}});
  const std::vector<TPoint> Paint = Painted();
  ASSERT_FALSE(Paint.empty()) << "the drag onto the image painted nothing";
  const auto [Left, Right] = std::minmax_element(Paint.begin(), Paint.end(), [](TPoint A, TPoint B) { return A.X < B.X; });
  EXPECT_EQ(Right->X, 1919) << "paint does not reach the image's edge";
  EXPECT_LE(Left->X, Bmp({300, 200}).X + 1);
  EXPECT_GE(Left->X, Bmp({300, 200}).X - 1);
  for (const TPoint& P : Paint) EXPECT_LE(std::abs(P.Y - Bmp({300, 200}).Y), 1) << P.X << "," << P.Y;
  // The press's anchor is the entering move's point, where the pointer was when paint began.
  EXPECT_EQ(Form->FLinePoint1, Bmp({300, 200}));
  EXPECT_EQ(Form->FLinePoint2, TPoint(0, 0));
  Keys(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Pixels(), Before) << "one undo does not take the whole stroke back";
}

TEST_F(PendingStrokeTest, OffTheImageNothingIsRecordedUntilTheDragPaints) {
  struct Row {
    const char* What;
    std::vector<TPoint> Path;  // device pixels of the view; the first is the press
  };
  const Row Rows[] = {
      {"a click on the grey", {{900, 200}}},
      {"a drag along the grey", {{900, 200}, {1000, 500}, {800, 10}}},
      {"a drag past the image's corner", {{900, 450}, {790, 450}, {1000, 600}}},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.What);
    // A stroke first, so a level pushed by what follows would show: one undo would not remove it.
    Restart();
    Wheel(120, 4);
    Drag({{100, 100}, {150, 120}});
    const TPoint Anchor = Form->FLinePoint1;
    const std::vector<TColor> Stroked = Pixels();
    Drag(R.Path);
    EXPECT_EQ(Pixels(), Stroked);
    EXPECT_EQ(Form->FLinePoint1, Anchor);
    Keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Painted(), std::vector<TPoint>{}) << "the grey pushed an undo level of its own";
  }
}

TEST_F(PendingStrokeTest, KeysOfTheEnteringMoveChooseTheShape) {
  Click({100, 300});
  const TPoint First = Form->FLinePoint1;
  // Ctrl held as the drag enters: a straight stroke from the last anchor to the entering point.
  Press({900, 100}, Qt::ControlModifier);
  EXPECT_EQ(Form->FLinePoint1, First) << "the press on the grey moved the anchors";
  Move({400, 100}, Qt::ControlModifier);
  EXPECT_EQ(Form->FLinePoint1, Bmp({400, 100}));
  EXPECT_EQ(Form->FLinePoint2, First);
  Release({400, 100}, Qt::ControlModifier);
  const std::vector<TPoint> Paint = Painted();
  const TPoint To = Bmp({400, 100});
  for (const double T : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    const TPoint On(int(std::lround(First.X + (To.X - First.X) * T)), int(std::lround(First.Y + (To.Y - First.Y) * T)));
    EXPECT_TRUE(std::any_of(Paint.begin(), Paint.end(), [&](TPoint P) { return std::abs(P.X - On.X) <= 2 && std::abs(P.Y - On.Y) <= 2; }))
        << "no line at " << On.X << "," << On.Y;
  }
}
