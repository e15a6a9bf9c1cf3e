// SPDX-License-Identifier: MIT
// The pixel core's own calls with each of their allocations failing: the bitmap's Allocate and
// Fill, the view's layer given a new size, and a new brush size.
#include <gtest/gtest.h>

#include <QByteArray>
#include <array>
#include <memory>

#include "imageview/viewcore.h"
#include "support/coretest.h"
#include "support/shortage.h"

namespace {

constexpr TIEPixel White = 0xFFFFFFFF;

struct TDamageCount : TIEDamageSink {
  int Count = 0;
  void Damaged(const TRect&) override { ++Count; }
};

// Runs Act once with memory to spare, counting the core's allocations, then once with each of
// them failing, alone and with all after it, each time on what Setup makes anew.
template <class TSetup, class TAct, class TCheck>
void WithEachAllocationFailing(TSetup&& Setup, TAct&& Act, TCheck&& Check) {
  long long Allocations = 0;
  {
    auto Subject = Setup();
    TShortage Counting;
    Act(*Subject);
    Allocations = Counting.Count();
  }
  ASSERT_GT(Allocations, 0);
  for (const TShortage::TMode Mode : {TShortage::Only, TShortage::FromOn})
    for (long long N = 1; N <= Allocations; ++N) {
      SCOPED_TRACE(testing::Message() << (Mode == TShortage::Only ? "only allocation " : "allocation ") << N
                                      << (Mode == TShortage::Only ? "" : " on") << " failing, of " << Allocations);
      auto Subject = Setup();
      bool Done;
      {
        TShortage Short(N, Mode);
        Done = Act(*Subject);
        ASSERT_GT(Short.Failed(), 0);
      }
      Check(*Subject, Done);
    }
}

}  // namespace

TEST(Shortage, FailsTheCoresAllocationsAndNoOneElses) {
  TIEBitmap Bitmap;
  TShortage Short(1, TShortage::FromOn);
  const auto Mine = std::make_unique<std::array<char, 4096>>();
  const QByteArray Qts(1 << 16, 'x');
  EXPECT_EQ(Short.Count(), 0) << "the test's own or Qt's allocations were counted";
  EXPECT_FALSE(Bitmap.Allocate(100, 70));
  EXPECT_GT(Short.Count(), 0);
  EXPECT_EQ(Short.Failed(), Short.Count());
}

TEST(OutOfMemory, AllocateAndFillLeaveTheBitmapAsItWasAndSaySo) {
  struct TRow {
    const char* What;
    bool (*Act)(TIEBitmap&);
  };
  const TRow Rows[] = {
      {"Allocate to a new size, filled", [](TIEBitmap& B) { return B.Allocate(700, 300, ie24RGB, 0x112233); }},
      {"Allocate to the same size, black", [](TIEBitmap& B) { return B.Allocate(130, 90, ie24RGB, -1); }},
      {"Fill", [](TIEBitmap& B) { return B.Fill(0x445566); }},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.What);
    struct TSubject {
      TIEBitmap Bitmap;
      TDamageCount Damage;
      std::vector<TIEPixel> Before;
    };
    WithEachAllocationFailing(
        [] {
          auto S = std::make_unique<TSubject>();
          S->Bitmap.Allocate(130, 90, ie24RGB, 0x102030);
          S->Bitmap.SetPixel(70, 10, TColor(0xFFFFFF));
          S->Bitmap.DamageSink = &S->Damage;
          S->Before = PixelsOf(S->Bitmap);
          return S;
        },
        [&](TSubject& S) { return R.Act(S.Bitmap); },
        [&](TSubject& S, bool Done) {
          EXPECT_FALSE(Done);
          EXPECT_EQ(S.Bitmap.Width(), 130);
          EXPECT_EQ(S.Bitmap.Height(), 90);
          EXPECT_TRUE(PixelsOf(S.Bitmap) == S.Before) << "the pixels changed";
          EXPECT_EQ(S.Damage.Count, 0) << "a change that did not happen was reported";
          EXPECT_TRUE(R.Act(S.Bitmap)) << "with memory back";
        });
  }
}

// The view's layer allocated anew, as the program does at start-up: once memory is back the view
// shows the image the bitmap holds, zoomed out, where the pyramid must fit it.
TEST(OutOfMemory, AViewWhoseLayerIsAllocatedAnewShowsItOnceMemoryIsBack) {
  constexpr TColor Old{0x102030}, New{0x405060};
  constexpr TIEPixel Around = 0xFF000000;
  WithEachAllocationFailing(
      [] {
        auto View = std::make_unique<TIEViewCore>();
        View->Bitmap().Allocate(100, 70, ie24RGB, Old.Value);
        View->SetViewSize(200, 150);
        View->SetZoom(50);
        View->TakeDamage();
        return View;
      },
      [](TIEViewCore& View) {
        const bool Done = View.Bitmap().Allocate(300, 200, ie24RGB, New.Value);
        View.TakeDamage();
        std::vector<TIEPixel> Rows(200 * 150);
        View.Render({0, 0, 200, 150}, Rows.data(), 200 * sizeof(TIEPixel), Around);
        return Done;
      },
      [&](TIEViewCore& View, bool Done) {
        std::vector<TIEPixel> Rows(200 * 150);
        ASSERT_TRUE(View.Render({0, 0, 200, 150}, Rows.data(), 200 * sizeof(TIEPixel), Around));
        // Half the image's size across and down, in its colour; the background beyond.
        const int W = Done ? 150 : 50, H = Done ? 100 : 35;
        for (int Y = 0; Y < 150; ++Y)
          for (int X = 0; X < 200; ++X)
            ASSERT_EQ(Rows[std::size_t(Y) * 200 + std::size_t(X)], X < W && Y < H ? PixelOf(Done ? New : Old) : Around)
                << "at (" << X << ", " << Y << ")";
      });
}

// The brush's disc follows its size without memory: a press while none is to be had starts no
// stroke and changes nothing, and the next press with memory paints the new size.
TEST(OutOfMemory, ANewBrushSizeNeedsNoMemory) {
  TIEViewCore View;
  View.Bitmap().Allocate(400, 400, ie24RGB, 0x593905);
  View.LayerOptions = loAutoUndoChangesByUser;
  View.BrushTool.BrushColor = TColor(0xFFFFFF);
  View.BrushTool.BrushFill = iebfSolid;
  const std::vector<TIEPixel> Before = PixelsOf(View.Bitmap());
  for (const int Size : {1, 8, 9, 64, 65, 301}) {
    SCOPED_TRACE(testing::Message() << "size " << Size);
    {
      TShortage None(1, TShortage::FromOn);
      View.BrushTool.BrushSize = Size;
      EXPECT_FALSE(View.BrushTool.BeginUserStroke(200, 200));
      View.BrushTool.EndPainting();
    }
    EXPECT_TRUE(PixelsOf(View.Bitmap()) == Before);
    ASSERT_TRUE(View.BrushTool.BeginUserStroke(200, 200));
    View.BrushTool.EndPainting();
    // A solid dab's middle row is the brush's size across.
    int Across = 0;
    for (int X = 0; X < 400; ++X) Across += View.Bitmap().PixelAt(X, 200) == White;
    EXPECT_EQ(Across, Size);
    View.Proc.Undo();
  }
}

// A stroke goes into the bitmap whole or not at all: past the runs it keeps, across tiles, into
// tiles an undo entry shares.
TEST(OutOfMemory, AStrokeIsMergedWholeOrNotAtAll) {
  struct TSubject {
    TIEBitmap Bitmap;
    TIEBitmapSnapshot Entry;
    TIEStroke Stroke;
    std::vector<TIEPixel> Before;
  };
  const auto Setup = [] {
    auto S = std::make_unique<TSubject>();
    S->Bitmap.Allocate(300, 200, ie24RGB, 0x593905);
    S->Entry = S->Bitmap.Snapshot();
    S->Before = PixelsOf(S->Bitmap);
    return S;
  };
  // A diagonal of short runs from one tile into the next, down and across.
  const auto Draw = [](TSubject& S) {
    if (!S.Stroke.Reset(300, 200)) return S.Stroke.MergeInto(S.Bitmap);
    for (int I = 0; I < 60; ++I) S.Stroke.PlotRow(40 + I, 40 + I, 0b111, White);
    return S.Stroke.MergeInto(S.Bitmap);
  };
  std::vector<TIEPixel> Whole;
  {
    auto S = Setup();
    ASSERT_TRUE(Draw(*S));
    Whole = PixelsOf(S->Bitmap);
  }
  WithEachAllocationFailing(Setup, Draw, [&](TSubject& S, bool Done) {
    EXPECT_TRUE(PixelsOf(S.Bitmap) == (Done ? Whole : S.Before)) << (Done ? "merged in part" : "dropped in part");
    EXPECT_TRUE(S.Stroke.IsEmpty()) << "the stroke is still open";
    ASSERT_TRUE(Draw(S)) << "with memory back";
    EXPECT_TRUE(PixelsOf(S.Bitmap) == Whole);
  });
}
