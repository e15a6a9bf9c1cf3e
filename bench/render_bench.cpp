// SPDX-License-Identifier: MIT
// One repaint of the whole view through the toolkit's paint path, at 10, 26, 51, 100 and 800 %.
#include <functional>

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
