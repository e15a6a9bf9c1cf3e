// SPDX-License-Identifier: MIT
// Memory that cannot be had: the view core skips the work, keeps the image and its undo as they
// were, and does the work once memory is there again. The shortage is real: the address space
// of a process of the test's own is held to what it has, and what malloc still has is taken.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "imageview/viewcore.h"
#include "support/coretest.h"

namespace {

long long AddressSpace() {
  std::ifstream Status("/proc/self/status");
  for (std::string Line; std::getline(Status, Line);)
    if (Line.rfind("VmSize:", 0) == 0) return std::stoll(Line.substr(7)) * 1024;
  return 0;
}

// While it lives, this process's address space may grow by Spare bytes at most; Starve also
// takes every block malloc can still hand out, so that any allocation fails.
class TShortage {
 public:
  TShortage(long long Spare, bool Starve) {
    FHeld.reserve(std::size_t(1) << 20);
    // Large blocks first, then every small size, which malloc keeps in lists of their own.
    std::vector<std::size_t> Sizes{std::size_t(1) << 20, std::size_t(1) << 16, 4096, 2048};
    for (std::size_t Size = 1024; Size >= 16; Size -= 16) Sizes.push_back(Size);
    getrlimit(RLIMIT_AS, &FOld);
    rlimit Limit = FOld;
    Limit.rlim_cur = rlim_t(AddressSpace() + Spare);
    if (setrlimit(RLIMIT_AS, &Limit) != 0) Fail("cannot limit the address space");
    for (const std::size_t Size : Sizes)
      while (Starve && FHeld.size() < FHeld.capacity())
        if (void* P = std::malloc(Size))
          FHeld.push_back(P);
        else
          break;
  }
  ~TShortage() {
    for (void* P : FHeld) std::free(P);
    setrlimit(RLIMIT_AS, &FOld);
  }
  TShortage(const TShortage&) = delete;
  TShortage& operator=(const TShortage&) = delete;

  // A failure inside the child: gtest's own checks need memory and report to a parent that
  // only sees the exit code.
  [[noreturn]] static void Fail(const char* What) {
    std::fprintf(stderr, "FAILED: %s\n", What);
    std::_Exit(1);
  }

 private:
  std::vector<void*> FHeld;
  rlimit FOld{};
};

void Check(bool Holds, const char* What) {
  if (!Holds) TShortage::Fail(What);
}

constexpr TColor Blue{0x593905};

// A zoomed-out repaint of a large image, whose first pyramid level (33 MB) cannot be had.
void PaintWithoutThePyramid() {
  TIEViewCore View;
  View.Bitmap().Allocate(7680, 4320, ie24RGB, Blue.Value);
  View.SetViewSize(400, 300);
  View.SetZoom(50);
  std::vector<TIEPixel> Rows(400 * 300, 0);
  {
    TShortage Short(8 << 20, false);
    Check(!View.Render({0, 0, 400, 300}, Rows.data(), 400 * sizeof(TIEPixel), 0), "rendered without the pyramid");
  }
  Check(View.Render({0, 0, 400, 300}, Rows.data(), 400 * sizeof(TIEPixel), 0), "no repaint once memory was back");
  for (TIEPixel P : Rows) Check(P == PixelOf(Blue), "the repaint after the shortage is wrong");
}

// Strokes, their merge, undo and redo with no memory at all.
void DrawWithoutMemory() {
  TIEViewCore View;
  View.Bitmap().Allocate(1920, 1080, ie24RGB, Blue.Value);
  View.SetViewSize(800, 600);
  View.BrushTool.BrushColor = TColor(0xFFFFFF);
  View.BrushTool.BrushSize = 3;
  View.LayerOptions = loAutoUndoChangesByUser;
  const std::vector<TIEPixel> Before = PixelsOf(View.Bitmap());

  // Begun with memory, its undo entry in; drawn on and ended without: dropped, the image as it was.
  Check(View.BrushTool.BeginUserStroke(100, 100), "no stroke with memory");
  {
    TShortage Short(0, true);
    View.BrushTool.AddToPainting(1500, 900);
    View.BrushTool.EndPainting();
    View.TakeDamage();
  }
  Check(PixelsOf(View.Bitmap()) == Before, "a merge without memory changed the image");
  Check(View.Proc.CanUndo(), "the undo entry was lost");

  // Begun without memory for its undo entry: no stroke, and the entry before it is kept.
  {
    TShortage Short(0, true);
    const bool Began = View.BrushTool.BeginUserStroke(200, 200);
    View.BrushTool.EndPainting();
    Check(!Began, "a stroke began with no undo entry");
  }
  Check(PixelsOf(View.Bitmap()) == Before, "a stroke without an undo entry changed the image");

  // With memory again, all of it works, and undo gives back exact images.
  Check(View.BrushTool.BeginUserStroke(300, 300), "no stroke once memory was back");
  View.BrushTool.AddToPainting(1500, 900);
  View.BrushTool.EndPainting();
  const std::vector<TIEPixel> Drawn = PixelsOf(View.Bitmap());
  Check(Drawn != Before && Drawn[std::size_t(300) * 1920 + 300] == PixelOf(TColor(0xFFFFFF)), "the stroke is missing");
  {
    TShortage Short(0, true);
    View.Proc.Undo();
  }
  Check(PixelsOf(View.Bitmap()) == Drawn && View.Proc.CanUndo() && !View.Proc.CanRedo(),
        "an undo without memory changed the image or its entries");
  View.Proc.Undo();
  Check(PixelsOf(View.Bitmap()) == Before, "undo after the shortage");
  View.Proc.Redo();
  Check(PixelsOf(View.Bitmap()) == Drawn, "redo after the shortage");
}

}  // namespace

TEST(OutOfMemory, TheCoreSkipsWhatItCannotAllocateAndDoesItOnceMemoryIsBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator ends the process when memory runs out";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT((PaintWithoutThePyramid(), std::_Exit(0)), testing::ExitedWithCode(0), "") << "the zoomed-out repaint";
  EXPECT_EXIT((DrawWithoutMemory(), std::_Exit(0)), testing::ExitedWithCode(0), "") << "strokes and undo";
}
