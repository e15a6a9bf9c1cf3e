// A free-hand drag: the cost of one mouse-move event of 10 device pixels with the repaint of what
// it damaged, at 100 % and 800 %.
#include <vector>

#include "figures.h"
#include "rig.h"

namespace bench {
namespace {

// A zigzag of 10-pixel moves (8 across, 6 up or down) inside the view; a stroke of 100 moves,
// then the button goes up and the next stroke starts where this one did.
constexpr int MovesPerStroke = 100;

TPoint PathPoint(int K) {
  const int Phase = K % 40;
  return {30 + 8 * K, 100 + 6 * (Phase < 20 ? Phase : 40 - Phase)};
}

void Drag(benchmark::State& State, QWidget* To) {
  Press(To, PathPoint(0));
  PaintPending();
  int K = 0;
  for (auto _ : State) {
    Move(To, PathPoint(++K));
    PaintPending();
    if (K == MovesPerStroke) {
      State.PauseTiming();
      Release(To, PathPoint(K));
      PaintPending();
      K = 0;
      Press(To, PathPoint(0));
      PaintPending();
      State.ResumeTiming();
    }
  }
  Release(To, PathPoint(K));
  PaintPending();
}

void DragOurs(benchmark::State& State, double Zoom) {
  TProgram Program;
  Program.View()->SetZoom(Zoom);
  PaintPending();
  Program.Mark();
  Drag(State, Program.View());
  Program.CheckPainted(State);
}

void DragPeer(benchmark::State& State, double Zoom) {
  TPeer Peer(ProgramViewSize(), Zoom);
  Drag(State, &Peer);
}

}  // namespace

void RegisterDragBenchmarks() {
  using benchmark::RegisterBenchmark;
  Figure("F3a", "3 drag, one 10 px move event, 100 %");
  Row(RegisterBenchmark("F3a/ours", DragOurs, 100.0));
  Row(RegisterBenchmark("F3a/peer", DragPeer, 100.0));
  Figure("F3b", "3 drag, one 10 px move event, 800 %");
  Row(RegisterBenchmark("F3b/ours", DragOurs, 800.0));
  Row(RegisterBenchmark("F3b/peer", DragPeer, 800.0));
}

}  // namespace bench
