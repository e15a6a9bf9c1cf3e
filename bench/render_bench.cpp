// One repaint of the whole view through the toolkit's paint path, at 10 %, 100 % and 800 %.
#include "figures.h"
#include "rig.h"

namespace bench {
namespace {

void RepaintOurs(benchmark::State& State, double Zoom) {
  TProgram Program;
  Program.MakeTilesDistinct();
  Program.View()->SetZoom(Zoom);
  PaintPending();
  Program.Mark();
  for (auto _ : State) {
    Program.View()->update();
    PaintPending();
  }
  Program.CheckPainted(State);
}

// drawImage of the same visible region from an RGB32 QImage.
void RepaintPeer(benchmark::State& State, double Zoom) {
  TPeer Peer(ProgramViewSize(), Zoom);
  for (auto _ : State) {
    Peer.update();
    PaintPending();
  }
}

}  // namespace

void RegisterRenderBenchmarks() {
  using benchmark::RegisterBenchmark;
  for (const auto& [Key, Zoom] : {std::pair{"F4a", 10.0}, std::pair{"F4b", 100.0}, std::pair{"F4c", 800.0}}) {
    const std::string Name = Key;
    Figure(Name, "4 full-view repaint, " + std::to_string(int(Zoom)) + " %");
    Row(RegisterBenchmark((Name + "/ours").c_str(), RepaintOurs, Zoom));
    Row(RegisterBenchmark((Name + "/peer").c_str(), RepaintPeer, Zoom));
  }
}

}  // namespace bench
