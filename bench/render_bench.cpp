// SPDX-License-Identifier: MIT
// One repaint of the whole view through the toolkit's paint path, at 10, 26, 51, 100 and 800 %.
#include <QBackingStore>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>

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
  TBareWindow FBare{ProgramViewSize()};

 public:
  explicit TRepaintFloor(double Zoom)
      : FMode(Zoom == 100 ? Copy : Zoom > 100 ? Repeat : Average) {
    const QSize Size = ProgramViewSize();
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
    // Below 100 % a device pixel covers one texel across or two, the level chosen so; the floor
    // averages a fixed number of them, the nearer one, so its loop has no table to read.
    if (FMode == Average && !FA.empty()) {
      const double Cover = double(FA.size() > 1 ? FA.back() - FA.front() : 1) / double(std::max<std::size_t>(1, FA.size() - 1));
      FAcross = Cover >= 1.5 ? 2 : 1;
    }
  }
  double operator()() {
    return Timed([&] {
      const QRegion All(0, 0, FBare.Window.width(), FBare.Window.height());
      FBare.Store.beginPaint(All);
      auto* Image = dynamic_cast<QImage*>(FBare.Store.paintDevice());
      if (Image && Image->depth() == 32) Draw(*Image);
      FBare.Store.endPaint();
      FBare.Store.flush(All);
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
  // Across texels from the first column's on, each read once, by a loop the compiler vectorises;
  // the last columns, which the fixed step would carry past the level's edge, as mapped.
  template <int Across>
  void AverageRow(const std::uint32_t* R0, const std::uint32_t* R1, const int* A, const int* B, int Shown,
                  std::uint32_t* Out) const {
    const int From = A[0];
    const int Fixed = std::clamp((FLevelW - From) / Across, 0, Shown);
    const std::uint32_t* U = R0 + From;
    const std::uint32_t* L = R1 + From;
    for (int I = 0; I < Fixed; ++I)
      Out[I] = Mean(U[Across * I], U[Across * I + Across - 1], L[Across * I], L[Across * I + Across - 1]);
    for (int I = Fixed; I < Shown; ++I) Out[I] = Mean(R0[A[I]], R0[B[I]], R1[A[I]], R1[B[I]]);
  }
  void Draw(QImage& Into) {
    const int W = std::min(Into.width(), FBare.Window.width()), H = std::min(Into.height(), FBare.Window.height());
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
      else if (FAcross == 2)
        AverageRow<2>(R0, R1, A, B, Shown, Out);
      else
        AverageRow<1>(R0, R1, A, B, Shown, Out);
      std::memcpy(Out + Shown, FBackground.data(), std::size_t(W - Shown) * 4);
      Previous = Out;
      PreviousRow = FRowA[std::size_t(J)];
    }
  }

  std::vector<std::uint32_t> FLevel;
  // Beside the image: copied, as the C library copies fastest.
  std::vector<std::uint32_t> FBackground = std::vector<std::uint32_t>(4096, 0xFF404040u);
  int FLevelW = 0, FLevelH = 0;
  int FAcross = 1;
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
  RunPaired(State, [&] { return Repaint(Program.View()); }, [&] { return Repaint(&Peer); });
  Program.CheckPainted(State);
}

// The floor beside ours in a row of its own: three images in turn would crowd each other out of
// the cache, and so slow ours and the peer alike. Its ours stands for ours/floor only.
void RepaintFloorFigure(benchmark::State& State, double Zoom, const std::string& Key) {
  TProgram Program;
  Program.MakeTilesDistinct();
  Program.View()->SetZoom(Zoom);
  PaintPending();
  Program.Mark();
  TRepaintFloor Floor(Zoom);
  RunPaired(State, [&] { return Repaint(Program.View()); }, {}, std::ref(Floor));
  Program.CheckPainted(State);
  if (State.counters.count("ours") == 0) return;
  State.counters["beside-floor:" + Key] = State.counters["ours"];
  State.counters["floor:" + Key] = State.counters["floor"];
  State.counters.erase("ours");
  State.counters.erase("floor");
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
    Row(RegisterBenchmark((Name + "-floor/paired").c_str(), RepaintFloorFigure, Zoom, Name));
  }
}

}  // namespace bench
