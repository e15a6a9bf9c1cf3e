// SPDX-License-Identifier: MIT
// One repaint of the whole view through the toolkit's paint path, at 10, 26, 51, 100 and 800 %.
#include <QBackingStore>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "figures.h"
#include "rig.h"

namespace bench {
namespace {

double Repaint(QWidget* Widget) {
  return Timed([&] {
    Widget->update();
    PaintPending();
  });
}

// The least memory traffic the view's definition allows, written flat, into a bare window's
// backing store, which is then flushed: from 100 % up, the visible rows of a flat image copied
// (each pixel repeated zoomed in, a row shown twice copied whole); below, the flat level the
// definition reads (made beforehand, as the view keeps its levels current beforehand), each texel
// read once and averaged, one or two across and down, by a plain loop; the background beside
// the image copied from a row of it.
class TRepaintFloor {
 public:
  explicit TRepaintFloor(double Zoom)
      : FStore(&FWindow), FMode(Zoom == 100 ? Copy : Zoom > 100 ? Repeat : Average) {
    FWindow.setSurfaceType(QSurface::RasterSurface);
    const QSize Size = ProgramViewSize();
    FWindow.resize(Size);
    FWindow.show();
    (void)QTest::qWaitForWindowExposed(&FWindow);
    FStore.resize(Size);
    // The image's pixels all distinct enough that no two rows are alike.
    std::mt19937 Random(5);
    FLevelW = ImageWidth;
    FLevelH = ImageHeight;
    FLevel.resize(std::size_t(ImageWidth) * ImageHeight);
    for (std::uint32_t& P : FLevel) P = 0xFF000000u | (Random() & 0xFFFFFF);
    int Level = 0;
    while (Zoom < 100 && Level < 6 && Zoom * double(2 << Level) <= 100) ++Level;
    for (int L = 0; L < Level; ++L) Halve();
    // Device column X shows image column X * 100 / zoom; below 100 % it covers the level's
    // texels from that one's to the next column's, at least one.
    const auto Map = [&](int Count, int Size, int LevelSize, std::vector<int>& A, std::vector<int>& B) {
      for (int X = 0; X < Count; ++X) {
        const long long From = (long long)(X * 100.0 / Zoom), Next = (long long)((X + 1) * 100.0 / Zoom);
        if (From >= Size) break;
        const int Begin = int(From >> Level);
        const int End = std::max<int>(Begin + 1, int(std::min<long long>(Next >> Level, LevelSize)));
        A.push_back(Begin);
        B.push_back(End - 1);
      }
    };
    Map(Size.width(), ImageWidth, FLevelW, FA, FB);
    Map(Size.height(), ImageHeight, FLevelH, FRowA, FRowB);
  }
  double operator()() {
    return Timed([&] {
      const QRegion All(0, 0, FWindow.width(), FWindow.height());
      FStore.beginPaint(All);
      auto* Image = dynamic_cast<QImage*>(FStore.paintDevice());
      if (Image && Image->depth() == 32) Draw(*Image);
      FStore.endPaint();
      FStore.flush(All);
    });
  }

 private:
  void Halve() {
    const int W = (FLevelW + 1) / 2, H = (FLevelH + 1) / 2;
    std::vector<std::uint32_t> Up(std::size_t(W) * H);
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X) {
        const int X1 = std::min(2 * X + 1, FLevelW - 1), Y1 = std::min(2 * Y + 1, FLevelH - 1);
        const std::uint32_t* R0 = FLevel.data() + std::size_t(2 * Y) * FLevelW;
        const std::uint32_t* R1 = FLevel.data() + std::size_t(Y1) * FLevelW;
        Up[std::size_t(Y) * W + X] = Mean(R0[2 * X], R0[X1], R1[2 * X], R1[X1]);
      }
    FLevel = std::move(Up);
    FLevelW = W;
    FLevelH = H;
  }
  static std::uint32_t Mean(std::uint32_t A, std::uint32_t B, std::uint32_t C, std::uint32_t D) {
    const std::uint32_t RB = (A & 0xFF00FFu) + (B & 0xFF00FFu) + (C & 0xFF00FFu) + (D & 0xFF00FFu) + 0x020002u;
    const std::uint32_t G = (A & 0xFF00u) + (B & 0xFF00u) + (C & 0xFF00u) + (D & 0xFF00u) + 0x0200u;
    return 0xFF000000u | (RB >> 2 & 0xFF00FFu) | (G >> 2 & 0xFF00u);
  }
  void Draw(QImage& Into) {
    const int W = std::min(Into.width(), FWindow.width()), H = std::min(Into.height(), FWindow.height());
    const int Shown = std::min<int>(W, int(FA.size()));
    const std::uint32_t* Previous = nullptr;
    int PreviousRow = -1;
    unsigned char* const Bits = Into.bits();
    const std::size_t Stride = std::size_t(Into.bytesPerLine());
    for (int J = 0; J < H; ++J) {
      auto* Out = reinterpret_cast<std::uint32_t*>(Bits + std::size_t(J) * Stride);
      if (J >= int(FRowA.size())) {
        std::memcpy(Out, FBackground.data(), std::size_t(W) * 4);
        continue;
      }
      if (Previous && FRowA[std::size_t(J)] == PreviousRow) {
        std::memcpy(Out, Previous, std::size_t(W) * 4);
        continue;
      }
      const std::uint32_t* R0 = FLevel.data() + std::size_t(FRowA[std::size_t(J)]) * FLevelW;
      const std::uint32_t* R1 = FLevel.data() + std::size_t(FRowB[std::size_t(J)]) * FLevelW;
      const int* A = FA.data();
      const int* B = FB.data();
      if (FMode == Copy)
        std::memcpy(Out, R0 + A[0], std::size_t(Shown) * 4);
      else if (FMode == Repeat)
        for (int I = 0; I < Shown; ++I) Out[I] = R0[A[I]];
      else
        for (int I = 0; I < Shown; ++I) Out[I] = Mean(R0[A[I]], R0[B[I]], R1[A[I]], R1[B[I]]);
      std::memcpy(Out + Shown, FBackground.data(), std::size_t(W - Shown) * 4);
      Previous = Out;
      PreviousRow = FRowA[std::size_t(J)];
    }
  }

  QWindow FWindow;
  QBackingStore FStore;
  std::vector<std::uint32_t> FLevel;
  // Beside the image: copied, as the C library copies fastest.
  std::vector<std::uint32_t> FBackground = std::vector<std::uint32_t>(4096, 0xFF404040u);
  int FLevelW = 0, FLevelH = 0;
  // Each device column's first and last texel, and each device row's.
  std::vector<int> FA, FB, FRowA, FRowB;
  enum { Copy, Repeat, Average } FMode;
};

// Ours on an image whose tiles are all distinct; the peer drawImage's the same visible region
// from an RGB32 QImage.
void RepaintFigure(benchmark::State& State, double Zoom) {
  TProgram Program;
  Program.MakeTilesDistinct();
  Program.View()->SetZoom(Zoom);
  PaintPending();
  Program.Mark();
  TPeer Peer(ProgramViewSize(), Zoom);
  TRepaintFloor Floor(Zoom);
  RunPaired(State, [&] { return Repaint(Program.View()); }, [&] { return Repaint(&Peer); }, std::ref(Floor));
  Program.CheckPainted(State);
}

}  // namespace

void RegisterRenderBenchmarks() {
  using benchmark::RegisterBenchmark;
  // Zoomed out the view shows each screen pixel as the mean of what it covers; the peer samples
  // the nearest pixel, as drawImage does without smoothing.
  for (const auto& [Key, Zoom] : {std::pair{"F4a", 10.0}, std::pair{"F4b", 26.0}, std::pair{"F4c", 51.0},
                                  std::pair{"F4d", 100.0}, std::pair{"F4e", 800.0}}) {
    const std::string Name = Key;
    Figure(Name, "4 full-view repaint, " + std::to_string(int(Zoom)) + " %");
    Row(RegisterBenchmark((Name + "/paired").c_str(), RepaintFigure, Zoom));
  }
}

}  // namespace bench
