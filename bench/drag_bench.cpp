// SPDX-License-Identifier: MIT
// A free-hand drag: the cost of one mouse-move event of 10 device pixels with the repaint of what
// it damaged, at 100 % and 800 %; and a whole stroke, press to release, each event with its repaint.
#include <functional>

#include "figures.h"
#include "rig.h"

namespace bench {
namespace {

// A zigzag of 10-pixel moves (8 across, 6 up or down) inside the view; a stroke of 100 moves,
// then the button goes up and the next stroke starts where this one did, untimed.
constexpr int MovesPerStroke = 100;

class TDrag : public TPathDrag {
 public:
  using TPathDrag::TPathDrag;
  double operator()() {
    const double Seconds = Timed([&] {
      Move(FTo, PathPoint(++FK));
      PaintPending();
    });
    if (FK == MovesPerStroke) Restart();
    return Seconds;
  }
};

// A whole stroke: the press, 100 moves and the release, each followed by its repaint, as a user
// who moves slower than the display's frames gets them. Strokes alternate between two rows of the
// view, so every stroke paints on pixels the last one did not.
class TStroke {
 public:
  explicit TStroke(QWidget* To) : FTo(To) {}
  double operator()() {
    const int Dy = FOdd ? 300 : 0;
    FOdd = !FOdd;
    return Timed([&] {
      Press(FTo, Shifted(PathPoint(0), Dy));
      PaintPending();
      for (int K = 1; K <= MovesPerStroke; ++K) {
        Move(FTo, Shifted(PathPoint(K), Dy));
        PaintPending();
      }
      Release(FTo, Shifted(PathPoint(MovesPerStroke), Dy));
      PaintPending();
    });
  }

 private:
  static TPoint Shifted(TPoint P, int Dy) { return {P.X, P.Y + Dy}; }
  QWidget* FTo;
  bool FOdd = false;
};

void StrokeFigure(benchmark::State& State) {
  TProgram Program;
  Program.Mark();
  TPeer Peer(ProgramViewSize(), 100);
  TStroke Ours(Program.View()), OnPeer(&Peer);
  RunPaired(State, std::ref(Ours), std::ref(OnPeer));
  Program.CheckPainted(State);
}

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
  Figure("F3c", "3 whole stroke: press, 100 moves, release, 100 %");
  Row(RegisterBenchmark("F3c/paired", StrokeFigure));
}

}  // namespace bench
