// SPDX-License-Identifier: MIT
#include "imageview/brushtool.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "imageview/renderer.h"
#include "imageview/viewcore.h"
#include "support/coretest.h"

namespace {

// Drives the brush tool through a view and compares the outcome in several places: the stored
// pixels, the image shown with the open stroke over it, the undo state and the damage the view
// hands out. Many tests turn pixels into rows of text and compare them with a picture drawn
// without the tool, often by Stamp5. Undo, brush settings and pending damage carry over between
// steps, so tests that loop over one view reset what they rely on. An open stroke has to be read
// before EndPainting, which merges it into the bitmap and leaves it empty.
constexpr int IntMin = std::numeric_limits<int>::min();
constexpr int IntMax = std::numeric_limits<int>::max();

constexpr TIEPixel Background = 0xFF203040;
constexpr TColor Ink{0x0000FF};  // red, $BBGGRR
// Colours hold red in the low byte and pixels hold it in the third, so Ink 0x0000FF becomes pixel
// 0xFFFF0000.
constexpr TIEPixel InkPixel = PixelOf(Ink);

// Pixels of a 100x70 bitmap (partial tiles at the right and bottom) as rows of text: '.' for the
// background, '#' for ink, '?' for anything else.
using TPicture = std::vector<std::string>;

TPicture Blank() { return TPicture(70, std::string(100, '.')); }

// Any third colour becomes '?', so a wrongly blended or stray pixel fails the comparison instead
// of passing for background.
char CharOf(TIEPixel P) { return P == Background ? '.' : P == InkPixel ? '#' : '?'; }

std::string ShowDiff(const TPicture& Got, const TPicture& Want) {
  // Walks the wanted rows; a row missing from Got counts as different and prints as empty. If all
  // of them match, only extra rows in Got can be the difference.
  for (std::size_t Y = 0; Y < Want.size(); ++Y)
    if (Y >= Got.size() || Got[Y] != Want[Y])
      return "first differing row " + std::to_string(Y) + "\n got  " + (Y < Got.size() ? Got[Y] : "") + "\n want " +
             Want[Y];
  return "sizes differ";
}

class BrushToolTest : public testing::Test {
 protected:
  // Brush size 5 is what Stamp5 draws, and the fixed seed makes each test's spray repeatable. The
  // last call empties the damage caused by the setup itself, so a test sees only its own.
  void SetUp() override {
    View.SetViewSize(200, 150);
    // Allocate takes the fill as a colour value, not a pixel, hence the conversion.
    Bitmap().Allocate(100, 70, ie24RGB, ColorOf(Background).Value);
    Tool().BrushSize = 5;
    Tool().BrushColor = Ink;
    Tool().SprayGenerator.Seed(7);
    View.TakeDamage();
  }

  TIEBitmap& Bitmap() { return View.Bitmap(); }
  TIEBrushToolInteraction& Tool() { return View.BrushTool; }

  // Reads the stored pixels alone, so an open stroke does not appear here until it has been
  // merged.
  TPicture BitmapPicture() {
    TPicture P;
    for (int Y = 0; Y < Bitmap().Height(); ++Y) {
      std::string Row;
      for (int X = 0; X < Bitmap().Width(); ++X) Row += CharOf(Bitmap().PixelAt(X, Y));
      P.push_back(Row);
    }
    return P;
  }
  // What the view shows: the bitmap with the open stroke over it.
  TPicture ShownPicture() {
    TPicture P;
    std::vector<TIEPixel> Row(std::size_t(Bitmap().Width()));
    for (int Y = 0; Y < Bitmap().Height(); ++Y) {
      // Passing the stroke makes ReadRow lay it over the bitmap's pixels; once the stroke is empty
      // this gives the same as BitmapPicture.
      TIEShownImage(Bitmap(), &Tool().Stroke()).ReadRow(Y, 0, Bitmap().Width(), Row.data());
      std::string S;
      for (TIEPixel Px : Row) S += CharOf(Px);
      P.push_back(S);
    }
    return P;
  }
  void ExpectPicture(const TPicture& Got, const TPicture& Want) {
    EXPECT_TRUE(Got == Want) << ShowDiff(Got, Want);
  }

  TIEViewCore View;
};

// A size 5 dab: a 5x5 square less its corners.
void Stamp5(TPicture& P, int X, int Y) {
  // Two pixels each way from the centre make 5 x 5; without the corners 21 remain.
  for (int DY = -2; DY <= 2; ++DY)
    for (int DX = -2; DX <= 2; ++DX) {
      if (std::abs(DX) == 2 && std::abs(DY) == 2) continue;
      // Widened before adding, so that a centre near the ends of int cannot overflow.
      const long long PX = (long long)X + DX, PY = (long long)Y + DY;
      // Clips to the picture: a dab at (0, 0) leaves 8 pixels, the 3 x 3 inside less the corner at
      // (2, 2).
      if (PX >= 0 && PX < 100 && PY >= 0 && PY < 70) P[std::size_t(PY)][std::size_t(PX)] = '#';
    }
}

// While the stroke is open only the shown image may change; the bitmap follows when it ends, and
// one undo takes it all back.
TEST_F(BrushToolTest, StrokeShowsLiveAndMergesOnlyAtTheEnd) {
  const TPicture Before = BitmapPicture();
  View.LayerOptions = loAutoUndoChangesByUser;
  Tool().StartPainting(10, 10);
  Tool().AddToPainting(60, 10);
  ASSERT_TRUE(Tool().Painting());

  TPicture Expected = Blank();
  for (int X = 10; X <= 60; ++X) Stamp5(Expected, X, 10);
  ExpectPicture(ShownPicture(), Expected);
  ExpectPicture(BitmapPicture(), Before);
  // The right and lower edges are exclusive: centres 10 to 60 reach columns 8 to 62, and row 10
  // reaches rows 8 to 12.
  EXPECT_EQ(Tool().Stroke().Bounds(), TRect(8, 8, 63, 13));

  EXPECT_EQ(Tool().EndPainting(), TRect(8, 8, 63, 13));
  EXPECT_FALSE(Tool().Painting());
  EXPECT_TRUE(Tool().Stroke().IsEmpty());
  ExpectPicture(BitmapPicture(), Expected);
  ExpectPicture(ShownPicture(), Expected);

  // The undo entry was taken before the stroke.
  View.Proc.Undo();
  ExpectPicture(BitmapPicture(), Before);
}

// Compares the merged bitmap with what was shown just before the merge. No picture of the spray
// has to be worked out beforehand, so the same check serves both fills.
TEST_F(BrushToolTest, MergeWritesExactlyTheStrokesPixels) {
  for (TIEBrushFill Fill : {iebfSolid, iebfSpray}) {
    SCOPED_TRACE(Fill == iebfSolid ? "solid" : "spray");
    // Clears the previous fill's stroke, which was merged into the same bitmap.
    Bitmap().Fill(ColorOf(Background).Value);
    // Something already drawn, partly under the stroke, that must survive where it is not painted over.
    for (int X = 0; X < 100; X += 3) Bitmap().SetPixel(X, 30, clWhite);
    Tool().BrushFill = Fill;
    Tool().BrushSize = 12;
    std::vector<std::vector<TIEPixel>> Shown(70, std::vector<TIEPixel>(100));
    Tool().StartPainting(20, 25);
    Tool().AddToPainting(80, 40);
    // With size 12 this end reaches past the right and bottom edges, so clipping is covered as
    // well.
    Tool().AddToPainting(95, 68);
    // Taken before EndPainting, since the stroke is empty afterwards; the same goes for the bounds
    // below.
    for (int Y = 0; Y < 70; ++Y) TIEShownImage(Bitmap(), &Tool().Stroke()).ReadRow(Y, 0, 100, Shown[std::size_t(Y)].data());
    const TRect Bounds = Tool().Stroke().Bounds();
    EXPECT_EQ(Tool().EndPainting(), Bounds);
    int Painted = 0;
    for (int Y = 0; Y < 70; ++Y)
      for (int X = 0; X < 100; ++X) {
        ASSERT_EQ(Bitmap().PixelAt(X, Y), Shown[std::size_t(Y)][std::size_t(X)]) << X << ", " << Y;
        Painted += Shown[std::size_t(Y)][std::size_t(X)] == InkPixel;
      }
    // Without this, a brush that painted nothing would pass the comparison above.
    EXPECT_GT(Painted, 0);
  }
}

// Covers the ways a stroke goes away without being merged, by a new StartPainting or by
// CancelPainting, and checks that its pixels are repainted each time.
TEST_F(BrushToolTest, StartPaintingDropsTheOpenStrokeUnmerged) {
  const TPicture Before = BitmapPicture();
  Tool().StartPainting(10, 10);
  Tool().AddToPainting(50, 10);
  const TRect Old = Tool().Stroke().Bounds();
  const std::uint64_t OldId = Tool().StrokeId();
  View.TakeDamage();

  const TRect Changed = Tool().StartPainting(80, 60);
  EXPECT_NE(Tool().StrokeId(), OldId);
  // The change covers both the dropped stroke and the new dab: (8, 8, 53, 13) united with (78, 58,
  // 83, 63) gives (8, 8, 83, 63).
  EXPECT_EQ(Changed, Old.United({78, 58, 83, 63}));
  TPicture Expected = Blank();
  Stamp5(Expected, 80, 60);
  ExpectPicture(ShownPicture(), Expected);
  ExpectPicture(BitmapPicture(), Before);
  // The dropped stroke's pixels are repainted away.
  TRect Repainted;
  for (const TRect& R : View.TakeDamage()) Repainted = Repainted.United(R);
  // Intersecting with the old area gives that area back only if the united damage contains it;
  // damage beyond it is allowed.
  EXPECT_EQ(Repainted.Intersected(View.Transform().BmpToScr(Old)), View.Transform().BmpToScr(Old));

  Tool().EndPainting();
  // Only the second stroke's dab is stored; nothing of the dropped one comes along.
  ExpectPicture(BitmapPicture(), Expected);

  Tool().StartPainting(30, 30);
  ASSERT_EQ(Tool().Stroke().Bounds(), TRect(28, 28, 33, 33));
  View.TakeDamage();
  Tool().CancelPainting();
  // Cancelling must damage exactly the dab's place on the screen, no more and no less.
  EXPECT_EQ(View.TakeDamage(), std::vector<TRect>{View.Transform().BmpToScr({28, 28, 33, 33})});
  EXPECT_FALSE(Tool().Painting());
  ExpectPicture(ShownPicture(), Expected);
  ExpectPicture(BitmapPicture(), Expected);
  // With no stroke open, adding and ending do nothing.
  EXPECT_TRUE(Tool().AddToPainting(40, 40).IsEmpty());
  EXPECT_TRUE(Tool().EndPainting().IsEmpty());
  ExpectPicture(BitmapPicture(), Expected);
}

// An entry is recorded only if AutoUndo is on and the options contain loAutoUndoChangesByUser; the
// flag for changes by code does not count. Each case builds its own view, so no undo entries leak
// from one to the next.
TEST(BrushToolUndo, RecordedAtStrokeStartOnlyWhenAutomaticUndoIsOnForTheUser) {
  struct TCase {
    bool AutoUndo;
    TIELayerOptions Options;
    bool Records;
  };
  const TCase Cases[] = {
      {true, loAutoUndoChangesByUser, true},
      {true, loAutoUndoChangesByUser | loAutoUndoChangesByCode | loDragSelection, true},
      {false, loAutoUndoChangesByUser, false},
      {true, loAutoUndoChangesByCode, false},
      {true, {}, false},
      {false, {}, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "AutoUndo " << C.AutoUndo << ", by user "
                                    << C.Options.Contains(loAutoUndoChangesByUser));
    TIEViewCore View;
    View.SetViewSize(200, 150);
    TIEBitmap& Bitmap = View.Bitmap();
    Bitmap.Allocate(100, 70, ie24RGB, ColorOf(Background).Value);
    View.Proc.AutoUndo = C.AutoUndo;
    View.Proc.UndoLimit = 5;  // so that any extra entry would show
    View.LayerOptions = C.Options;
    View.BrushTool.BrushSize = 5;

    // A redo left over from an earlier undo: recording at the start clears it.
    View.Proc.SaveUndo();
    // Undoing this change leaves one redo entry and no undo entry, the state in which recording
    // and not recording can be told apart.
    Bitmap.SetPixel(1, 1, clWhite);
    View.Proc.Undo();
    ASSERT_TRUE(View.Proc.CanRedo());
    ASSERT_FALSE(View.Proc.CanUndo());

    View.BrushTool.StartPainting(50, 30);
    EXPECT_EQ(View.Proc.CanUndo(), C.Records);
    // Recording drops the redo entry, while a stroke that records nothing must leave it alone.
    EXPECT_EQ(View.Proc.CanRedo(), !C.Records);
    View.BrushTool.AddToPainting(70, 40);
    View.BrushTool.EndPainting();
    ASSERT_EQ(Bitmap.PixelAt(70, 40), PixelOf(View.BrushTool.BrushColor));
    if (C.Records) {
      // One undo has to remove both the press and the drag, since the entry dates from before the
      // first dab.
      View.Proc.Undo();
      EXPECT_EQ(Bitmap.PixelAt(50, 30), Background);
      EXPECT_EQ(Bitmap.PixelAt(70, 40), Background);
    }
    // Adding to and ending the stroke recorded nothing more.
    EXPECT_FALSE(View.Proc.CanUndo());
  }
}

// A press that paints no pixel of the bitmap must be refused without side effects: the open
// stroke, the undo list and the screen all stay as they were.
TEST_F(BrushToolTest, BeginUserStrokeMissingTheBitmapDoesNothing) {
  struct TCase {
    const char* Name;
    TPoint At;
    int Size;
    TIEBrushFill Fill;
  };
  // At (-2, -2) the 5 x 5 box spans -4 to 0 and so contains pixel (0, 0), but that is its cut-off
  // corner. At (101, 71) the same happens with pixel (99, 69). A test on the box alone would
  // wrongly start a stroke there.
  const TCase Cases[] = {
      {"left of the bitmap", {-3, 10}, 5, iebfSolid},
      {"right of the bitmap", {102, 10}, 5, iebfSolid},
      {"below the bitmap", {50, 72}, 5, iebfSpray},
      {"off the top-left corner: the box reaches in, the round dab does not", {-2, -2}, 5, iebfSolid},
      {"off the bottom-right corner, the same", {101, 71}, 5, iebfSpray},
      {"off the corner, large brush", {-4, -4}, 10, iebfSolid},
      {"far away", {IntMin, IntMax}, 5, iebfSolid},
      {"far away, largest brush", {IntMax, IntMax}, 100000, iebfSolid},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    View.LayerOptions = loAutoUndoChangesByUser;
    // The brush is set again for every case, because the previous one left its own size and fill
    // behind.
    Tool().BrushSize = 5;
    Tool().BrushFill = iebfSolid;
    Tool().StartPainting(50, 30);
    // Opening the stroke above recorded an undo entry; it has to go, or the CanUndo check below
    // would see it.
    View.Proc.ClearAllUndo();
    const std::uint64_t Id = Tool().StrokeId();
    const TPicture Shown = ShownPicture();
    View.TakeDamage();

    Tool().BrushSize = C.Size;
    Tool().BrushFill = C.Fill;
    EXPECT_FALSE(Tool().BeginUserStroke(C.At.X, C.At.Y));
    EXPECT_EQ(Tool().StrokeId(), Id);  // the open stroke is kept
    EXPECT_FALSE(View.Proc.CanUndo());
    EXPECT_TRUE(View.TakeDamage().empty());
    ExpectPicture(ShownPicture(), Shown);
    Tool().CancelPainting();
  }
}

// The counterpart of the test above: one reachable pixel is enough to start, even when the centre
// lies outside the bitmap.
TEST_F(BrushToolTest, BeginUserStrokeTouchingTheBitmapStarts) {
  struct TCase {
    const char* Name;
    TPoint At;
    TIEBrushFill Fill;
    std::vector<TPoint> Painted;  // every pixel, for solid
  };
  // With the centre at x = -2 only the dab's last column, x = 0, is on the bitmap. Its corners are
  // cut, which leaves rows 9 to 11 of the five around row 10.
  const TCase Cases[] = {
      {"inside", {50, 30}, iebfSolid, {}},
      {"centre off the left edge", {-2, 10}, iebfSolid, {{0, 9}, {0, 10}, {0, 11}}},
      {"centre off the right edge", {101, 10}, iebfSolid, {{99, 9}, {99, 10}, {99, 11}}},
      {"centre off the left edge, sparse spray", {-2, 10}, iebfSpray, {}},
      {"centre off the corner, sparse spray", {-1, -1}, iebfSpray, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Bitmap().Fill(ColorOf(Background).Value);
    View.LayerOptions = loAutoUndoChangesByUser;
    View.Proc.ClearAllUndo();
    Tool().BrushFill = C.Fill;
    Tool().SprayDensity = 0.01;
    EXPECT_TRUE(Tool().BeginUserStroke(C.At.X, C.At.Y));
    EXPECT_TRUE(Tool().Painting());
    EXPECT_TRUE(View.Proc.CanUndo());
    // Holds for the sparse spray too: a stroke that has started may not be empty, however few
    // pixels are within reach.
    EXPECT_FALSE(Tool().Stroke().IsEmpty());
    // An empty list means that the picture is not compared, as for the spray, whose pixels are
    // random.
    if (!C.Painted.empty()) {
      TPicture Expected = Blank();
      for (TPoint P : C.Painted) Expected[std::size_t(P.Y)][std::size_t(P.X)] = '#';
      ExpectPicture(ShownPicture(), Expected);
    }
    Tool().CancelPainting();
  }
}

// A new bitmap size between strokes: the next stroke reaches the new bitmap's far corner,
// shown while open and written when it ends.
TEST_F(BrushToolTest, StrokesAfterANewBitmapSizeReachItsCorners) {
  // One size is larger than the 100 x 70 bitmap and one smaller, so both growing and shrinking are
  // covered.
  for (TPoint Size : {TPoint(300, 200), TPoint(40, 30)}) {
    SCOPED_TRACE(testing::Message() << Size.X << " x " << Size.Y);
    // A full stroke at the old size comes first, so that the tool has already worked with that
    // size when the bitmap changes.
    Tool().StartPainting(10, 10);
    Tool().EndPainting();
    Bitmap().Allocate(Size.X, Size.Y, ie24RGB, ColorOf(Background).Value);
    const TPoint Corner(Size.X - 1, Size.Y - 1);
    // At 300 x 200 the dab around (299, 199) is clipped to (297, 197, 300, 200).
    EXPECT_EQ(Tool().StartPainting(Corner.X, Corner.Y), TRect(Corner.X - 2, Corner.Y - 2, Size.X, Size.Y));
    std::vector<TIEPixel> Row(std::size_t(Size.X));
    TIEShownImage(Bitmap(), &Tool().Stroke()).ReadRow(Corner.Y, 0, Size.X, Row.data());
    EXPECT_EQ(Row.back(), InkPixel) << "not shown";
    Tool().EndPainting();
    EXPECT_EQ(Bitmap().PixelAt(Corner.X, Corner.Y), InkPixel) << "not written";
    // The dab reaches two pixels from its centre, so the third must still be background.
    EXPECT_EQ(Bitmap().PixelAt(Corner.X - 3, Corner.Y), Background);
    // Back to the starting size, so the next pass again changes from 100 x 70.
    Bitmap().Allocate(100, 70, ie24RGB, ColorOf(Background).Value);
  }
}

TEST_F(BrushToolTest, NothingIsWrittenOutsideTheBitmap) {
  struct TCase {
    const char* Name;
    std::vector<TPoint> Path;  // a press, then drags
    // Draws the wanted pixels on a blank picture; the lambdas capture nothing, so they convert to
    // this plain pointer.
    void (*Expect)(TPicture&);
  };
  const TCase Cases[] = {
      {"corners", {{0, 0}}, [](TPicture& P) { Stamp5(P, 0, 0); }},
      {"far corner", {{99, 69}}, [](TPicture& P) { Stamp5(P, 99, 69); }},
      {"along the left edge, centre outside", {{-1, 5}, {-1, 60}},
       [](TPicture& P) {
         // Centres at x = -1 cover columns -3 to 1, of which 0 and 1 are on the bitmap.
         for (int Y = 5; Y <= 60; ++Y) Stamp5(P, -1, Y);
       }},
      {"along the bottom edge, past the corner", {{50, 70}, {110, 70}},
       [](TPicture& P) {
         for (int X = 50; X <= 110; ++X) Stamp5(P, X, 70);
       }},
      // Rows 3 to 7 across the whole width: every column has a dab over it.
      {"level line between the ends of int", {{IntMin, 5}, {IntMax, 5}},
       [](TPicture& P) {
         for (int Y = 3; Y <= 7; ++Y) P[std::size_t(Y)] = std::string(100, '#');
       }},
      {"upright line on the right edge", {{99, IntMax}, {99, IntMin}},
       [](TPicture& P) {
         // Centres on column 99 cover 97 to 101, so the last three columns are filled in every
         // row.
         for (auto& Row : P) Row.replace(97, 3, "###");
       }},
      // Dabs on x = y: a size 5 dab reaches pixels up to 3 off the diagonal.
      {"diagonal between the corners of int", {{IntMin, IntMin}, {IntMax, IntMax}},
       [](TPicture& P) {
         // The offset (2, -1) is the furthest from the diagonal, 3 pixels, as (2, -2) is a cut
         // corner. Row 0 is therefore inked from column 0 to 3.
         for (int Y = 0; Y < 70; ++Y)
           for (int X = std::max(0, Y - 3); X <= std::min(99, Y + 3); ++X) P[std::size_t(Y)][std::size_t(X)] = '#';
       }},
      {"far away", {{IntMin, IntMin}, {IntMin, IntMax}, {-1000000, 100}}, [](TPicture&) {}},
      {"in and out again", {{-5000, 35}, {50, 35}, {50, -5000}},
       [](TPicture& P) {
         // Starting at 0 is enough: the dabs centred at -1 and -2 reach only pixels that the one
         // at 0 covers too.
         for (int X = 0; X <= 50; ++X) Stamp5(P, X, 35);
         for (int Y = 0; Y <= 35; ++Y) Stamp5(P, 50, Y);
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Bitmap().Fill(ColorOf(Background).Value);
    // Drops the damage from refilling, so the last check sees only what the stroke caused.
    View.TakeDamage();
    TRect Changed = Tool().StartPainting(C.Path[0].X, C.Path[0].Y);
    for (std::size_t I = 1; I < C.Path.size(); ++I) Changed = Changed.United(Tool().AddToPainting(C.Path[I].X, C.Path[I].Y));
    const TRect Written = Tool().EndPainting();
    TPicture Expected = Blank();
    C.Expect(Expected);
    ExpectPicture(BitmapPicture(), Expected);
    // The rectangles reported along the way must add up to exactly what the merge reports, so a
    // caller following them misses nothing.
    EXPECT_EQ(Written, Changed);
    // Unchanged by the intersection means wholly inside the bitmap, even for paths between the
    // ends of int.
    EXPECT_EQ(Written.Intersected(Bitmap().Bounds()), Written);
    // The same test for the damage, against the 200 x 150 view.
    for (const TRect& R : View.TakeDamage()) EXPECT_EQ(R.Intersected({0, 0, 200, 150}), R);
  }
}

}  // namespace
