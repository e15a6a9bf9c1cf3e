// Strokes: the dotted circle's one-dab stamp, the whole circle, and a straight 1000 px stroke,
// each including the repaint it causes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "rig.h"

namespace bench {
namespace {

// Spread over the view so that the stamps land on many tiles, as a circle's do.
std::vector<TPoint> StampPoints() {
  TIESprayGenerator Random(7);
  std::vector<TPoint> Points(4096);
  for (TPoint& P : Points) P = {2 + int(Random.Below(ViewWidth - 4)), 2 + int(Random.Below(ViewHeight - 4))};
  return Points;
}

void OneDabOurs(benchmark::State& State) {
  TBenchView View;
  const auto Points = StampPoints();
  // One pass first: the first write to a tile shared with the fill copies it, once per tile.
  for (const TPoint& P : Points) {
    View.BrushTool->StartPainting(P.X, P.Y);
    View.BrushTool->EndPainting();
  }
  // Paints what the first pass touched before timing starts, so the first timed iteration is not
  // charged for 4096 stamps.
  View.Paint();
  std::size_t I = 0;
  for (auto _ : State) {
    // The index wraps after 4096 iterations, and the timed stamps fall on points the pass above
    // has already painted.
    const TPoint P = Points[I++ % Points.size()];
    View.BrushTool->StartPainting(P.X, P.Y);
    View.BrushTool->EndPainting();
    View.Paint();
  }
}

void OneDabPeer(benchmark::State& State) {
  TQtPeer Peer;
  const auto Points = StampPoints();
  std::size_t I = 0;
  for (auto _ : State) {
    const TPoint P = Points[I++ % Points.size()];
    Peer.Dab(P.X, P.Y);
    Peer.RepaintView();
  }
}

void OneDabFloor(benchmark::State& State) {
  TFloor Floor;
  const auto Points = StampPoints();
  std::size_t I = 0;
  for (auto _ : State) {
    const TPoint P = Points[I++ % Points.size()];
    FloorDab(Floor, P.X, P.Y);
    // Makes the compiler treat memory as read here, so it cannot drop the dab's writes as unused.
    // The floor repaints nothing.
    benchmark::ClobberMemory();
  }
}

// Zoomed out so that the whole circle is in view: the program stamps only what the view shows.
constexpr double CircleZoom = 50;
constexpr int CircleX = ImageWidth / 2, CircleY = ImageHeight / 2, CircleRadius = 500;

void CircleOurs(benchmark::State& State) {
  TBenchView View(CircleZoom);
  int Stamps = 0;
  for (auto _ : State) {
    // Taken inside the loop so that the tiles are shared with an undo entry again in each
    // iteration, and the stamps pay for copying them.
    View.Proc->SaveUndo(ieuImage, false);
    // Both locks are held over the stamps and released in reverse order before Update and Paint,
    // so the circle costs one repaint at the end instead of one per stamp.
    View.LockUpdate();
    View.LockPaint();
    const TRect Shown = View.VisibleBitmapRect();
    Stamps = DottedCircle(CircleX, CircleY, CircleRadius, [&](int X, int Y) {
      // A point outside the view is skipped before a stroke is begun; the result tells
      // DottedCircle whether the point was stamped.
      if (!Shown.Contains(X, Y)) return false;
      View.BrushTool->StartPainting(X, Y);
      View.BrushTool->EndPainting();
      return true;
    });
    View.UnlockPaint();
    View.UnlockUpdate();
    View.Update();
    View.Paint();
  }
  // Assigned anew in each iteration, so the counter gives the stamps of one circle, not a total
  // over the run.
  State.counters["stamps"] = Stamps;
}

void CirclePeer(benchmark::State& State) {
  TQtPeer Peer(CircleZoom);
  int Stamps = 0;
  for (auto _ : State) {
    // The peer's undo entry is a copy of the whole image, so UndoImage must be at least as large
    // as Image.
    std::memcpy(Peer.UndoImage.bits(), Peer.Image.constBits(), std::size_t(Peer.Image.sizeInBytes()));
    Stamps = DottedCircle(CircleX, CircleY, CircleRadius, [&](int X, int Y) {
      Peer.Dab(X, Y);
      return true;
    });
    Peer.RepaintView();
  }
  State.counters["stamps"] = Stamps;
}

void CircleFloor(benchmark::State& State) {
  TFloor Floor(CircleZoom);
  Floor.Logging = true;
  int Stamps = 0;
  for (auto _ : State) {
    // Emptied per iteration, so the log covers one circle, as one undo entry does, and does not
    // grow with the iteration count.
    Floor.Log.clear();
    Stamps = DottedCircle(CircleX, CircleY, CircleRadius, [&](int X, int Y) {
      FloorDab(Floor, X, Y);
      return true;
    });
    benchmark::ClobberMemory();
  }
  State.counters["stamps"] = Stamps;
}

// 1000 px along the longer axis, inside the view at 100 %.
struct TLine {
  TPoint From, To;
};
constexpr TLine Horizontal{{30, 300}, {1030, 300}};
// Also 1000 px in X but 520 in Y, so its true length is about 1127 px.
constexpr TLine Diagonal{{30, 40}, {1030, 560}};

std::vector<TPoint> LineDabs(const TLine& Line) {
  std::vector<TPoint> At{Line.From};
  // From is put in by hand above, as LineFloor dabs it before its own walk. The spacing is a
  // quarter of the brush but at least 1: a brush of 3 gives 3 / 4 = 0, which would be no step.
  ForEachLineDab(Line.From, Line.To, std::max(1, BrushSize / 4), TIEDisc(BrushSize), {0, 0, ImageWidth, ImageHeight},
                 [&](int X, int Y) {
                   At.push_back({X, Y});
                 });
  return At;
}

void LineOurs(benchmark::State& State, TLine Line) {
  TBenchView View;
  for (auto _ : State) {
    View.BrushTool->StartPainting(Line.From.X, Line.From.Y);
    View.BrushTool->AddToPainting(Line.To.X, Line.To.Y);
    View.BrushTool->EndPainting();
    View.Paint();
  }
}

// The same with repaints held until the stroke is done: what reporting damage per dab costs.
void LineOursLocked(benchmark::State& State, TLine Line) {
  TBenchView View;
  for (auto _ : State) {
    View.LockUpdate();
    View.BrushTool->StartPainting(Line.From.X, Line.From.Y);
    View.BrushTool->AddToPainting(Line.To.X, Line.To.Y);
    View.BrushTool->EndPainting();
    // Has to come before Paint, which then draws the damage of the whole stroke at once.
    View.UnlockUpdate();
    View.Paint();
  }
}

void LinePeer(benchmark::State& State, TLine Line) {
  TQtPeer Peer;
  // Worked out before the loop, so the peer's time leaves out walking the line, which LineFloor
  // does inside its loop.
  const auto Dabs = LineDabs(Line);
  for (auto _ : State) {
    Peer.Dabs(Dabs);
    Peer.RepaintView();
  }
}

void LineFloor(benchmark::State& State, TLine Line) {
  TFloor Floor;
  const TIEDisc Disc(BrushSize);
  for (auto _ : State) {
    FloorDab(Floor, Line.From.X, Line.From.Y);
    ForEachLineDab(Line.From, Line.To, std::max(1, BrushSize / 4), Disc, {0, 0, ImageWidth, ImageHeight},
                   [&](int X, int Y) { FloorDab(Floor, X, Y); });
    benchmark::ClobberMemory();
  }
}

}  // namespace

void RegisterStrokeBenchmarks() {
  benchmark::RegisterBenchmark("OneDabStroke/ours", OneDabOurs);
  benchmark::RegisterBenchmark("OneDabStroke/peer", OneDabPeer);
  benchmark::RegisterBenchmark("OneDabStroke/floor", OneDabFloor);
  benchmark::RegisterBenchmark("DottedCircle/ours", CircleOurs)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("DottedCircle/peer", CirclePeer)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("DottedCircle/floor", CircleFloor)->Unit(benchmark::kMicrosecond);
  for (const auto& [Name, Line] :
       {std::pair{"Line1000/Horizontal", Horizontal}, std::pair{"Line1000/Diagonal", Diagonal}}) {
    // Name is a plain C string, which + cannot join to a literal, hence the std::string.
    const std::string Group = Name;
    benchmark::RegisterBenchmark((Group + "/ours").c_str(), LineOurs, Line)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((Group + "/ours_locked").c_str(), LineOursLocked, Line)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((Group + "/peer").c_str(), LinePeer, Line)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((Group + "/floor").c_str(), LineFloor, Line)->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace bench
