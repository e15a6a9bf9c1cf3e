// SPDX-License-Identifier: MIT
// The program started in a fresh process, as main() starts it, on the platform the environment
// names. At its first frame it prints its peak resident size and exits; with "work STROKES
// CIRCLES" it first draws that many free-hand strokes and Alt+click circles through real events,
// each with its repaint; "window WIDTH HEIGHT" opens the window at that size.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Unit5.h"
#include "events.h"
#include "support/residentmemory.h"
#include "vcl/application.h"

namespace {

// A small fixed generator, so that every run draws the same.
struct TRandom {
  std::uint64_t State = 12345;
  int Below(int N) {
    State = State * 6364136223846793005ULL + 1442695040888963407ULL;
    return int((State >> 33) % std::uint64_t(N));
  }
};

void Work(int Strokes, int Circles) {
  QWidget* View = Form5->Iv;
  const int W = View->width(), H = View->height();
  TRandom Random;
  for (int S = 0; S < Strokes; ++S) {
    TPoint At{Random.Below(W), Random.Below(H)};
    bench::Press(View, At);
    bench::PaintPending();
    for (int M = 0; M < 20; ++M) {
      At = {std::clamp(At.X + Random.Below(21) - 10, 0, W - 1), std::clamp(At.Y + Random.Below(21) - 10, 0, H - 1)};
      bench::Move(View, At);
      bench::PaintPending();
    }
    bench::Release(View, At);
    bench::PaintPending();
  }
  // The first click only sets the anchor.
  for (int C = 0; C <= Circles; ++C) bench::Click(View, {Random.Below(W), Random.Below(H)}, Qt::AltModifier);
}

class TFirstFrame : public QObject {
 public:
  TFirstFrame(int Strokes, int Circles) : FStrokes(Strokes), FCircles(Circles) {}
  bool eventFilter(QObject*, QEvent* Event) override {
    // Queued, so that it runs once this paint is done and flushed.
    if (Event->type() == QEvent::Paint && !FSeen) {
      FSeen = true;
      QTimer::singleShot(0, [this] { Report(); });
    }
    return false;
  }

 private:
  void Report() const {
    if (FStrokes > 0 || FCircles > 0) Work(FStrokes, FCircles);
    std::printf("%lld\n", std::max(0LL, StatusKiB("VmHWM:")) * 1024);
    std::fflush(stdout);
    // A paint that did not go straight into the window fails the row: its memory is not users'.
    _exit(Form5->Iv->PaintCounts().ThroughImage == 0 ? 0 : 3);
  }
  int FStrokes, FCircles;
  bool FSeen = false;
};

}  // namespace

int main(int argc, char** argv) {
  int Strokes = 0, Circles = 0, Width = 0, Height = 0;
  for (int I = 1; I + 2 < argc; I += 3) {
    if (std::string(argv[I]) == "work") Strokes = std::atoi(argv[I + 1]), Circles = std::atoi(argv[I + 2]);
    if (std::string(argv[I]) == "window") Width = std::atoi(argv[I + 1]), Height = std::atoi(argv[I + 2]);
  }
  TFirstFrame Watch(Strokes, Circles);
  Application->Initialize();
  Application->MainFormOnTaskBar = true;
  Application->CreateForm(Form5);
  if (Width > 0 && Height > 0) Form5->resize(Width, Height);
  Form5->Iv->installEventFilter(&Watch);
  Application->Run();
  return 1;
}
