// Clicks as the user makes them: an Alt+click circle and a Ctrl+click straight stroke, each from
// the press event into the view to its repaint done; and Ctrl+Z / Ctrl+Y after a circle.
#include <QPainter>
#include <cstring>
#include <string>
#include <vector>

#include "figures.h"
#include "rig.h"

namespace bench {
namespace {

// Two anchors 1000 device pixels apart in the start-up view: each Alt+click on one draws the
// circle of radius 1000 centred on the other.
constexpr TPoint CircleA{30, 300}, CircleB{1030, 300};
// 500 pixels apart: each Ctrl+click on one draws the straight stroke back to the other.
constexpr TPoint LineA{200, 250}, LineB{700, 250};

// The anchors set, then each iteration one click on them in turn.
void Clicks(benchmark::State& State, TProgram& Program, TPoint A, TPoint B, Qt::KeyboardModifier Keys) {
  Click(Program.View(), A, Keys);
  Click(Program.View(), B, Keys);
  bool OnA = true;
  Program.Mark();
  for (auto _ : State) {
    Click(Program.View(), OnA ? A : B, Keys);
    OnA = !OnA;
  }
  Program.CheckPainted(State);
}

void CircleOurs(benchmark::State& State, int Width, int Height) {
  TProgram Program(Width, Height);
  Clicks(State, Program, CircleA, CircleB, Qt::AltModifier);
  State.SetLabel(std::to_string(Program.Stamps.size() / (State.iterations() + 1)) + " stamps");
}

void LineOurs(benchmark::State& State, int Width, int Height) {
  TProgram Program(Width, Height);
  Clicks(State, Program, LineA, LineB, Qt::ControlModifier);
}

// The stamps the program's circle made, drawn the straightforward way, with their repaint.
void CirclePeer(benchmark::State& State) {
  std::vector<TPoint> Stamps;
  {
    TProgram Program;
    Click(Program.View(), CircleA, Qt::AltModifier);
    Click(Program.View(), CircleB, Qt::AltModifier);
    Stamps = Program.Stamps;
  }
  TPeer Peer(ProgramViewSize());
  for (auto _ : State) {
    for (const TPoint& P : Stamps) Peer.Stamp(P);
    PaintPending();
  }
}

// One copy of the image, and one repaint of the whole view: rows copied from the image.
void CopyAndRepaintFloor(benchmark::State& State) {
  std::vector<std::uint32_t> Image(std::size_t(ImageWidth) * ImageHeight, 0x053959), Copy(Image.size());
  const int W = ProgramViewSize().width(), H = ProgramViewSize().height();
  std::vector<std::uint32_t> Screen(std::size_t(W) * H);
  for (auto _ : State) {
    std::memcpy(Copy.data(), Image.data(), Image.size() * sizeof(Image[0]));
    for (int Y = 0; Y < H; ++Y)
      std::memcpy(Screen.data() + std::size_t(Y) * W, Image.data() + std::size_t(Y) * ImageWidth,
                  std::size_t(W) * sizeof(Image[0]));
    benchmark::DoNotOptimize(Copy.data());
    benchmark::DoNotOptimize(Screen.data());
    benchmark::ClobberMemory();
  }
}

void CopyFloor(benchmark::State& State) {
  std::vector<std::uint32_t> Image(std::size_t(ImageWidth) * ImageHeight, 0x053959), Copy(Image.size());
  for (auto _ : State) {
    std::memcpy(Copy.data(), Image.data(), Image.size() * sizeof(Image[0]));
    benchmark::DoNotOptimize(Copy.data());
    benchmark::ClobberMemory();
  }
}

// Ctrl+Z or Ctrl+Y with its repaint, the other key between them untimed.
void UndoRedo(benchmark::State& State, bool Redo) {
  TProgram Program;
  Program.MakeTilesDistinct();
  Click(Program.View(), CircleA, Qt::AltModifier);
  Click(Program.View(), CircleB, Qt::AltModifier);
  if (Redo) Key(Program.View(), Qt::Key_Z, Qt::ControlModifier);
  Program.Mark();
  for (auto _ : State) {
    Key(Program.View(), Redo ? Qt::Key_Y : Qt::Key_Z, Qt::ControlModifier);
    State.PauseTiming();
    Key(Program.View(), Redo ? Qt::Key_Z : Qt::Key_Y, Qt::ControlModifier);
    State.ResumeTiming();
  }
  Program.CheckPainted(State);
}

}  // namespace

void RegisterClickBenchmarks() {
  using benchmark::RegisterBenchmark;
  Figure("F1", "1 Alt+click circle r=1000, start-up state");
  Row(RegisterBenchmark("F1/ours", CircleOurs, ImageWidth, ImageHeight));
  Row(RegisterBenchmark("F1/peer", CirclePeer));
  Row(RegisterBenchmark("F1/floor", CopyAndRepaintFloor));

  // The peer column holds the same click on the 1920 x 1080 image: ours/peer is the size ratio.
  Figure("F2a", "2 circle click, 7680x4320 (peer: 1920x1080)");
  Row(RegisterBenchmark("F2a/ours", CircleOurs, 7680, 4320));
  Row(RegisterBenchmark("F2a/peer", CircleOurs, ImageWidth, ImageHeight));
  Figure("F2b", "2 Ctrl+click 500 px, 7680x4320 (peer: 1920x1080)");
  Row(RegisterBenchmark("F2b/ours", LineOurs, 7680, 4320));
  Row(RegisterBenchmark("F2b/peer", LineOurs, ImageWidth, ImageHeight));

  Figure("F6a", "6 Ctrl+Z after a circle");
  Row(RegisterBenchmark("F6a/ours", UndoRedo, false));
  Row(RegisterBenchmark("F6a/floor", CopyFloor));
  Figure("F6b", "6 Ctrl+Y after a circle");
  Row(RegisterBenchmark("F6b/ours", UndoRedo, true));
  Row(RegisterBenchmark("F6b/floor", CopyFloor));
}

}  // namespace bench
