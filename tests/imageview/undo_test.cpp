// SPDX-License-Identifier: MIT
#include "imageview/undo.h"

#include <gtest/gtest.h>

#include <vector>

#include "imageview/damagelog.h"
#include "support/coretest.h"

namespace {

// Proc works on Bitmap and Log collects the damage Bitmap reports, so a test can check both the
// pixels and what would be repainted.
class UndoTest : public testing::Test {
 protected:
  void SetUp() override {
    Bitmap.Allocate(150, 100, ie24RGB, 0x203040);
    Bitmap.DamageSink = &Log;
  }

  // A stand-in for a stroke: a short line of distinct pixels, each call somewhere else.
  void Edit() {
    // Edits counts up before use, so the first call colours columns 37 to 56 of row 23 with 1001
    // less one up to 1019. The fourth starts at column 148 and wraps to column 0 of the same row
    // 92. These colours stay far below the fill 0x203040, so each edit really changes pixels.
    const int N = ++Edits;
    for (int X = 0; X < 20; ++X) Bitmap.SetPixel((N * 37 + X) % 150, (N * 23) % 100, TColor(std::uint32_t(N * 1000 + X)));
  }

  TIEBitmap Bitmap;
  // Built from Bitmap, so it must stay declared after it: members are initialised in declaration
  // order.
  TImageEnProc Proc{Bitmap};
  TDamageLog Log;
  int Edits = 0;
};

TEST_F(UndoTest, UndoAndRedoRestoreExactPixels) {
  const std::vector<TIEPixel> Before = PixelsOf(Bitmap);
  Proc.SaveUndo();
  Edit();
  const std::vector<TIEPixel> After = PixelsOf(Bitmap);
  // If the edit changed nothing, the comparisons below would pass without proving anything.
  ASSERT_NE(After, Before);

  // Drops the damage logged by the edit, so the next check sees only what Undo reports.
  Log.Rects.clear();
  Proc.Undo();
  EXPECT_FALSE(Log.Take().IsEmpty());
  EXPECT_EQ(PixelsOf(Bitmap), Before);
  EXPECT_FALSE(Proc.CanUndo());
  EXPECT_TRUE(Proc.CanRedo());

  Proc.Redo();
  EXPECT_FALSE(Log.Take().IsEmpty());
  EXPECT_EQ(PixelsOf(Bitmap), After);
  EXPECT_TRUE(Proc.CanUndo());
  EXPECT_FALSE(Proc.CanRedo());

  // And round again: the entries swapped over are themselves exact.
  Proc.Undo();
  EXPECT_EQ(PixelsOf(Bitmap), Before);
  Proc.Redo();
  EXPECT_EQ(PixelsOf(Bitmap), After);
}

TEST_F(UndoTest, UndoReportsTheTilesItChanged) {
  Proc.SaveUndo();
  Bitmap.SetPixel(70, 5, clWhite);     // tile (1, 0)
  Bitmap.SetPixel(149, 99, clWhite);  // the last, partial tile (2, 1)
  Log.Rects.clear();
  // With 64-pixel tiles, (1, 0) starts at 64,0 and (2, 1) is cut off at the bitmap's 150,100. One
  // rectangle spans both, including the unchanged tiles between them.
  const TRect Expected(64, 0, 150, 100);
  Proc.Undo();
  EXPECT_EQ(Log.Rects, std::vector<TRect>{Expected});
  Log.Rects.clear();
  Proc.Redo();
  EXPECT_EQ(Log.Rects, std::vector<TRect>{Expected});
}

TEST_F(UndoTest, OneLevelByDefault) {
  ASSERT_EQ(Proc.UndoLimit, 1);
  Proc.SaveUndo();
  Edit();
  const std::vector<TIEPixel> Middle = PixelsOf(Bitmap);
  Proc.SaveUndo();  // replaces the first entry
  Edit();
  Proc.Undo();
  EXPECT_EQ(PixelsOf(Bitmap), Middle);
  EXPECT_FALSE(Proc.CanUndo());
  const std::vector<TIEPixel> Before = PixelsOf(Bitmap);
  Log.Rects.clear();
  Proc.Undo();
  EXPECT_TRUE(Log.Rects.empty());
  EXPECT_EQ(PixelsOf(Bitmap), Before);
}

TEST_F(UndoTest, LimitKeepsThatManyNewestEntries) {
  for (int Limit : {0, 1, 2, 3, 5}) {
    SCOPED_TRACE(testing::Message() << "limit " << Limit);
    // Entries from the previous limit would upset the counts. The bitmap keeps its edits, since
    // States is recorded afresh.
    Proc.ClearAllUndo();
    Proc.ClearAllRedo();
    Proc.UndoLimit = Limit;
    std::vector<std::vector<TIEPixel>> States;
    for (int I = 0; I < 5; ++I) {
      States.push_back(PixelsOf(Bitmap));
      Proc.SaveUndo();
      Edit();
    }
    const std::vector<TIEPixel> Last = PixelsOf(Bitmap);
    int Undone = 0;
    while (Proc.CanUndo()) {
      Proc.Undo();
      ++Undone;
      // Newest first: the first undo must give States[4], the second States[3]. With limit 2 it
      // ends there.
      EXPECT_EQ(PixelsOf(Bitmap), States[States.size() - std::size_t(Undone)]) << "undo " << Undone;
    }
    EXPECT_EQ(Undone, std::min(Limit, 5));
    // Redo is limited the same way: the newest states come back.
    int Redone = 0;
    while (Proc.CanRedo()) {
      Proc.Redo();
      ++Redone;
    }
    EXPECT_EQ(Redone, Undone);
    EXPECT_EQ(PixelsOf(Bitmap), Last);
  }
}

TEST_F(UndoTest, SaveUndoClearsRedoOnlyWhenAsked) {
  Proc.SaveUndo();
  Edit();
  const std::vector<TIEPixel> Edited = PixelsOf(Bitmap);
  Proc.Undo();
  ASSERT_TRUE(Proc.CanRedo());

  Proc.SaveUndo(ieuImage, false);
  EXPECT_TRUE(Proc.CanRedo());
  Log.Rects.clear();
  Proc.Redo();
  EXPECT_FALSE(Log.Rects.empty());
  EXPECT_EQ(PixelsOf(Bitmap), Edited);

  Proc.Undo();
  ASSERT_TRUE(Proc.CanRedo());
  // The same call with true drops the redo entry, so the Redo below must change and report
  // nothing.
  Proc.SaveUndo(ieuImage, true);
  EXPECT_FALSE(Proc.CanRedo());
  const std::vector<TIEPixel> Now = PixelsOf(Bitmap);
  Log.Rects.clear();
  Proc.Redo();
  EXPECT_TRUE(Log.Rects.empty());
  EXPECT_EQ(PixelsOf(Bitmap), Now);
}

TEST_F(UndoTest, NothingRecordedIsANoOp) {
  // Edited without SaveUndo, so there is a change but no entry to take it back.
  Edit();
  Log.Rects.clear();
  const std::vector<TIEPixel> Before = PixelsOf(Bitmap);
  Proc.Undo();
  Proc.Redo();
  EXPECT_FALSE(Proc.CanUndo());
  EXPECT_FALSE(Proc.CanRedo());
  EXPECT_EQ(PixelsOf(Bitmap), Before);
  EXPECT_TRUE(Log.Rects.empty());

  // An entry taken of an unchanged bitmap undoes to nothing changed.
  Proc.SaveUndo();
  Proc.Undo();
  EXPECT_TRUE(Log.Rects.empty());
  EXPECT_EQ(PixelsOf(Bitmap), Before);
}

}  // namespace
