// Repaint: the device pixels of the whole view and of a small damaged rectangle, at 100 % and
// at a fractional zoom.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "rig.h"

namespace bench {
namespace {

constexpr TRect WholeView{0, 0, ViewWidth, ViewHeight};
constexpr TRect Small{300, 200, 316, 216};

void RenderOurs(benchmark::State& State, double Zoom, TRect Scr) {
  TBenchView View(Zoom);
  View.MakeTilesDistinct();
  QImage Target(Scr.Width(), Scr.Height(), QImage::Format_RGB32);
  for (auto _ : State) {
    View.RenderTo(Scr, Target);
    benchmark::DoNotOptimize(Target.constBits());
    benchmark::ClobberMemory();
  }
}

// The naive paint: convert the whole image for the screen (a copy, or a scale at other zooms),
// then draw the damaged part of it.
void RenderPeer(benchmark::State& State, double Zoom, TRect Scr) {
  TQtPeer Peer(Zoom);
  const double Scale = Zoom / 100.0;
  QImage Target(Scr.Width(), Scr.Height(), QImage::Format_RGB32);
  for (auto _ : State) {
    const QImage Shown =
        Zoom == 100 ? Peer.Image.copy()
                    : Peer.Image.scaled(int(std::ceil(ImageWidth * Scale)), int(std::ceil(ImageHeight * Scale)),
                                        Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QPainter P(&Target);
    if (!Shown.rect().contains(QRect(Scr.Left, Scr.Top, Scr.Width(), Scr.Height())))
      P.fillRect(Target.rect(), Qt::black);
    P.drawImage(QPoint(-Scr.Left, -Scr.Top), Shown);
    P.end();
    benchmark::DoNotOptimize(Target.constBits());
  }
}

// The toolkit's own scaled blit of only the damaged part, for comparison.
void RenderQtBlit(benchmark::State& State, double Zoom, TRect Scr) {
  TQtPeer Peer(Zoom);
  const double Scale = Zoom / 100.0;
  QImage Target(Scr.Width(), Scr.Height(), QImage::Format_RGB32);
  const bool Covered = ImageWidth * Scale >= Scr.Right && ImageHeight * Scale >= Scr.Bottom;
  for (auto _ : State) {
    QPainter P(&Target);
    if (!Covered) P.fillRect(Target.rect(), Qt::black);
    P.translate(-Scr.Left, -Scr.Top);
    P.scale(Scale, Scale);
    P.drawImage(0, 0, Peer.Image);
    P.end();
    benchmark::DoNotOptimize(Target.constBits());
  }
}

// Each device pixel written once from a flat image: rows copied whole at 100 %, otherwise picked
// through a column table worked out before the loop.
void RenderFloor(benchmark::State& State, double Zoom, TRect Scr) {
  TFloor Floor(Zoom);
  const double Scale = Zoom / 100.0;
  QImage Target(Scr.Width(), Scr.Height(), QImage::Format_RGB32);
  std::vector<int> Column(std::size_t(Scr.Width()));
  int Inside = 0;  // device columns that show the image; the rest are background
  for (int I = 0; I < Scr.Width(); ++I) {
    Column[std::size_t(I)] = int(std::floor((Scr.Left + I) / Scale));
    if (Column[std::size_t(I)] < ImageWidth) Inside = I + 1;
  }
  for (auto _ : State) {
    for (int J = 0; J < Scr.Height(); ++J) {
      auto* Line = reinterpret_cast<TIEPixel*>(Target.scanLine(J));
      const int Y = int(std::floor((Scr.Top + J) / Scale));
      if (Y >= ImageHeight) {
        std::fill(Line, Line + Scr.Width(), 0);
        continue;
      }
      const TIEPixel* Row = Floor.Image.data() + std::size_t(Y) * ImageWidth;
      if (Zoom == 100) {
        std::memcpy(Line, Row + Column[0], std::size_t(Inside) * sizeof(TIEPixel));
      } else {
        for (int I = 0; I < Inside; ++I) Line[I] = Row[Column[std::size_t(I)]];
      }
      std::fill(Line + Inside, Line + Scr.Width(), 0);
    }
    benchmark::DoNotOptimize(Target.constBits());
    benchmark::ClobberMemory();
  }
}

}  // namespace

void RegisterRenderBenchmarks() {
  struct TCase {
    const char* Name;
    double Zoom;
    TRect Scr;
  };
  for (const TCase& C :
       {TCase{"Render/View1065x590@100", 100, WholeView}, TCase{"Render/View1065x590@37", 37, WholeView},
        TCase{"Render/Rect16x16@100", 100, Small}, TCase{"Render/Rect16x16@37", 37, Small}}) {
    const std::string Group = C.Name;
    benchmark::RegisterBenchmark((Group + "/ours").c_str(), RenderOurs, C.Zoom, C.Scr)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((Group + "/peer").c_str(), RenderPeer, C.Zoom, C.Scr)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((Group + "/qt_blit").c_str(), RenderQtBlit, C.Zoom, C.Scr)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((Group + "/floor").c_str(), RenderFloor, C.Zoom, C.Scr)->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace bench
