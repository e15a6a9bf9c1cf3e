// SPDX-License-Identifier: MIT
// A drag whose moves queued up while the program was busy: 1, 10 or 100 move events waiting at
// once, every one delivered and painted through, then the one repaint the loop makes after them.
// The cost per move must not grow with the queue.
#include <QCoreApplication>
#include <QMouseEvent>

#include "figures.h"
#include "rig.h"

namespace bench {
namespace {

// Moves of 10 pixels (8 across, 6 up or down) along the view; a stroke is 120 of them.
constexpr int MovesPerStroke = 120;

class TQueuedDrag : public TPathDrag {
 public:
  TQueuedDrag(QWidget* To, int Queued) : TPathDrag(To), FQueued(Queued), FPaints(new TPaintCounter(To)) {}
  // Seconds per move.
  double operator()() {
    if (FK + FQueued > MovesPerStroke) Restart();
    // Posted, as the window system's events wait in Qt's queue; none is merged into another.
    const int Before = FPaints->Count();
    const double Seconds = Timed([&] {
      for (int I = 0; I < FQueued; ++I) {
        const TPoint At = PathPoint(++FK);
        const QPointF Local(At.X, At.Y);
        QCoreApplication::postEvent(FTo, new QMouseEvent(QEvent::MouseMove, Local, Local, FTo->mapToGlobal(Local),
                                                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
      }
      // The repaint they asked for was posted while they were sent: the loop's next turn sends it.
      PaintPending();
      PaintPending();
    });
    FQueuePaints += FPaints->Count() - Before;
    ++FQueues;
    return Seconds / FQueued;
  }
  // Paint events per queue of moves.
  double PaintsPerQueue() const { return FQueues ? double(FQueuePaints) / FQueues : 0; }

 private:
  int FQueued;
  TPaintCounter* FPaints;  // goes with the widget
  long long FQueuePaints = 0, FQueues = 0;
};

void QueuedFigure(benchmark::State& State, int Queued) {
  TProgram Program;
  // Each move hands its change to Qt as it ends, which paints once the queue is through.
  Program.Mark();
  TPeer Peer(ProgramViewSize(), 100);
  double PerQueue = 0;
  {
    TQueuedDrag Ours(Program.View(), Queued), OnPeer(&Peer, Queued);
    RunPaired(State, std::ref(Ours), std::ref(OnPeer));
    PerQueue = Ours.PaintsPerQueue();
  }
  Program.CheckPainted(State);
  // A repaint for the queue, not one per move (a stray expose on a busy machine may add one).
  if (PerQueue < 1 || (Queued > 1 && PerQueue > Queued / 2.0))
    State.SkipWithError(("the view painted " + std::to_string(PerQueue) + " times a queue").c_str());
}

}  // namespace

void RegisterQueuedBenchmarks() {
  using benchmark::RegisterBenchmark;
  for (const int Queued : {1, 10, 100}) {
    const std::string Key = "F3d" + std::to_string(Queued);
    Figure(Key, "3 drag, " + std::to_string(Queued) + " moves queued at once, per move, 100 %");
    Row(RegisterBenchmark((Key + "/paired").c_str(), QueuedFigure, Queued));
  }
}

}  // namespace bench
