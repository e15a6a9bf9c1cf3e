// A free-hand drag: the cost of one mouse-move event of 10 device pixels with the repaint of what
// it damaged, at 100 % and 800 %.
#include <functional>

#include "figures.h"
#include "rig.h"

namespace bench {
namespace {

// A zigzag of 10-pixel moves (8 across, 6 up or down) inside the view; a stroke of 100 moves,
// then the button goes up and the next stroke starts where this one did, untimed.
constexpr int MovesPerStroke = 100;

TPoint PathPoint(int K) {
  const int Phase = K % 40;
  return {30 + 8 * K, 100 + 6 * (Phase < 20 ? Phase : 40 - Phase)};
}

class TDrag {
 public:
  explicit TDrag(QWidget* To) : FTo(To) { Restart(); }
  ~TDrag() {
    Release(FTo, PathPoint(FK));
    PaintPending();
  }
  double operator()() {
    const double Seconds = Timed([&] {
      Move(FTo, PathPoint(++FK));
      PaintPending();
    });
    if (FK == MovesPerStroke) {
      Release(FTo, PathPoint(FK));
      PaintPending();
      Restart();
    }
    return Seconds;
  }

 private:
  void Restart() {
    FK = 0;
    Press(FTo, PathPoint(0));
    PaintPending();
  }
  QWidget* FTo;
  int FK = 0;
};

void DragFigure(benchmark::State& State, double Zoom) {
  TProgram Program;
  Program.View()->SetZoom(Zoom);
  PaintPending();
  Program.Mark();
  TPeer Peer(ProgramViewSize(), Zoom);
  {
    TDrag Ours(Program.View()), OnPeer(&Peer);
    RunPaired(State, std::ref(Ours), std::ref(OnPeer));
  }
  Program.CheckPainted(State);
}

}  // namespace

void RegisterDragBenchmarks() {
  using benchmark::RegisterBenchmark;
  Figure("F3a", "3 drag, one 10 px move event, 100 %");
  Row(RegisterBenchmark("F3a/paired", DragFigure, 100.0));
  Figure("F3b", "3 drag, one 10 px move event, 800 %");
  Row(RegisterBenchmark("F3b/paired", DragFigure, 800.0));
}

}  // namespace bench
