// Undo: taking an entry, a small stroke, undoing and redoing it, each with its paint; and the
// memory an entry holds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>

#include "rig.h"

namespace bench {
namespace {

constexpr TPoint SmallFrom{500, 300}, SmallTo{530, 310};

std::vector<TPoint> SmallStrokeDabs() {
  std::vector<TPoint> At{SmallFrom};
  ForEachLineDab(SmallFrom, SmallTo, std::max(1, BrushSize / 4), TIEDisc(BrushSize), {0, 0, ImageWidth, ImageHeight},
                 [&](int X, int Y) {
                   At.push_back({X, Y});
                 });
  return At;
}

void UndoRedoOurs(benchmark::State& State) {
  TBenchView View;
  View.MakeTilesDistinct();
  for (auto _ : State) {
    View.Proc->SaveUndo(ieuImage, true);
    View.BrushTool->StartPainting(SmallFrom.X, SmallFrom.Y);
    View.BrushTool->AddToPainting(SmallTo.X, SmallTo.Y);
    View.BrushTool->EndPainting();
    View.Paint();
    View.Proc->Undo();
    View.Paint();
    View.Proc->Redo();
    View.Paint();
  }
}

// Entries are whole-image copies into a buffer kept allocated; undo and redo swap buffers.
void UndoRedoPeer(benchmark::State& State) {
  TQtPeer Peer;
  const auto Dabs = SmallStrokeDabs();
  for (auto _ : State) {
    std::memcpy(Peer.UndoImage.bits(), Peer.Image.constBits(), std::size_t(Peer.Image.sizeInBytes()));
    Peer.Dabs(Dabs);
    Peer.RepaintView();
    Peer.Image.swap(Peer.UndoImage);
    Peer.RepaintView();
    Peer.Image.swap(Peer.UndoImage);
    Peer.RepaintView();
  }
}

void UndoRedoFloor(benchmark::State& State) {
  TFloor Floor;
  Floor.Logging = true;
  const TIEDisc Disc(BrushSize);
  for (auto _ : State) {
    Floor.Log.clear();
    FloorDab(Floor, SmallFrom.X, SmallFrom.Y);
    ForEachLineDab(SmallFrom, SmallTo, std::max(1, BrushSize / 4), Disc, {0, 0, ImageWidth, ImageHeight},
                   [&](int X, int Y) { FloorDab(Floor, X, Y); });
    Floor.SwapLogged();
    Floor.SwapLogged();
    benchmark::ClobberMemory();
  }
}

std::vector<TIEPixel> CopyPixels(const TIEBitmap& Bitmap) {
  std::vector<TIEPixel> Pixels(std::size_t(Bitmap.Width()) * std::size_t(Bitmap.Height()));
  for (int Y = 0; Y < Bitmap.Height(); ++Y)
    Bitmap.ReadRow(Y, 0, Bitmap.Width(), Pixels.data() + std::size_t(Y) * std::size_t(Bitmap.Width()));
  return Pixels;
}

// A change the program makes; Merge false drops the stroke instead of writing it.
using TChange = std::function<void(TBenchView&, bool Merge)>;

void SmallStroke(TBenchView& View, bool Merge) {
  View.BrushTool->StartPainting(SmallFrom.X, SmallFrom.Y);
  View.BrushTool->AddToPainting(SmallTo.X, SmallTo.Y);
  Merge ? View.BrushTool->EndPainting() : View.BrushTool->CancelPainting();
}

void Circle(TBenchView& View, bool Merge) {
  DottedCircle(ImageWidth / 2, ImageHeight / 2, 500, [&](int X, int Y) {
    View.BrushTool->StartPainting(X, Y);
    Merge ? View.BrushTool->EndPainting() : View.BrushTool->CancelPainting();
    return true;
  });
}

// What the heap holds because of one entry taken before the change: the tile table and the tiles
// the change then had to copy, the entry keeping the old ones. The peer is a whole-image copy,
// the floor the old values of the pixels that changed.
void UndoBytes(benchmark::State& State, TChange Change, double Zoom) {
  long long Ours = 0, Peer = 0, Floor = 0;
  for (auto _ : State) {
    TBenchView View(Zoom);
    View.MakeTilesDistinct();
    // The stroke buffer keeps its tiles from one stroke to the next; they are not the entry's.
    Change(View, false);
    View.Paint();
    const std::vector<TIEPixel> Before = CopyPixels(View.Bitmap());

    const long long Start = LiveHeapBytes();
    View.Proc->SaveUndo(ieuImage, true);
    Change(View, true);
    View.Paint();
    Ours = LiveHeapBytes() - Start;

    const std::vector<TIEPixel> After = CopyPixels(View.Bitmap());
    long long Changed = 0;
    for (std::size_t I = 0; I < After.size(); ++I) Changed += After[I] != Before[I];
    Floor = Changed * (long long)sizeof(TIEPixel);

    const long long CopyStart = LiveHeapBytes();
    {
      const std::vector<TIEPixel> Copy = CopyPixels(View.Bitmap());
      Peer = LiveHeapBytes() - CopyStart;
      benchmark::DoNotOptimize(Copy.data());
    }
  }
  using benchmark::Counter;
  State.counters["bytes"] = Counter(double(Ours), Counter::kDefaults, Counter::kIs1024);
  State.counters["peer_bytes"] = Counter(double(Peer), Counter::kDefaults, Counter::kIs1024);
  State.counters["floor_bytes"] = Counter(double(Floor), Counter::kDefaults, Counter::kIs1024);
  State.counters["vs_peer"] = double(Peer) / double(Ours);
  State.counters["vs_floor"] = double(Ours) / double(Floor);
}

}  // namespace

void RegisterUndoBenchmarks() {
  benchmark::RegisterBenchmark("UndoRedo/ours", UndoRedoOurs)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("UndoRedo/peer", UndoRedoPeer)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("UndoRedo/floor", UndoRedoFloor)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("UndoBytes/SmallStroke", UndoBytes, TChange(SmallStroke), 100.0)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("UndoBytes/DottedCircle", UndoBytes, TChange(Circle), 50.0)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace bench
