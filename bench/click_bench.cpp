// Clicks as the user makes them: an Alt+click circle and a Ctrl+click straight stroke, each from
// the press event into the view to its repaint done; and Ctrl+Z / Ctrl+Y after a circle.
#include <QPainter>
#include <cstring>
#include <string>
#include <vector>

#include "figures.h"
#include "rig.h"

namespace bench {
namespace {

// Two anchors 1000 device pixels apart in the start-up view: each Alt+click on one draws the
// circle of radius 1000 centred on the other.
constexpr TPoint CircleA{30, 300}, CircleB{1030, 300};
// 500 pixels apart: each Ctrl+click on one draws the straight stroke back to the other.
constexpr TPoint LineA{200, 250}, LineB{700, 250};

// Clicks on two anchors in turn, after the first two set them.
class TClicks {
 public:
  TClicks(TProgram& Program, TPoint A, TPoint B, Qt::KeyboardModifier Keys)
      : FProgram(Program), FA(A), FB(B), FKeys(Keys) {
    Click(Program.View(), A, Keys);
    Click(Program.View(), B, Keys);
    Program.Mark();
  }
  double operator()() {
    const TPoint At = FOnA ? FA : FB;
    FOnA = !FOnA;
    return Timed([&] { Click(FProgram.View(), At, FKeys); });
  }

 private:
  TProgram& FProgram;
  TPoint FA, FB;
  Qt::KeyboardModifier FKeys;
  bool FOnA = true;
};

// The stamps the program's circle makes, drawn the straightforward way, with their repaint.
class TPeerStamps {
 public:
  TPeerStamps() : FPeer(ProgramViewSize()) {
    TProgram Program;
    Click(Program.View(), CircleA, Qt::AltModifier);
    Click(Program.View(), CircleB, Qt::AltModifier);
    FStamps = Program.Stamps;
  }
  double operator()() {
    return Timed([&] {
      for (const TPoint& P : FStamps) FPeer.Stamp(P);
      PaintPending();
    });
  }
  std::size_t Count() const { return FStamps.size(); }

 private:
  TPeer FPeer;
  std::vector<TPoint> FStamps;
};

// One copy of the image and, when asked, one repaint of the whole view as row copies.
class TCopyFloor {
 public:
  explicit TCopyFloor(bool Repaint) : FRepaint(Repaint) {}
  double operator()() {
    return Timed([&] {
      std::memcpy(FCopy.data(), FImage.data(), FImage.size() * sizeof(FImage[0]));
      if (FRepaint)
        for (int Y = 0; Y < FH; ++Y)
          std::memcpy(FScreen.data() + std::size_t(Y) * FW, FImage.data() + std::size_t(Y) * ImageWidth,
                      std::size_t(FW) * sizeof(FImage[0]));
      benchmark::DoNotOptimize(FCopy.data());
      benchmark::DoNotOptimize(FScreen.data());
      benchmark::ClobberMemory();
    });
  }

 private:
  bool FRepaint;
  std::vector<std::uint32_t> FImage = std::vector<std::uint32_t>(std::size_t(ImageWidth) * ImageHeight, 0x053959);
  std::vector<std::uint32_t> FCopy = std::vector<std::uint32_t>(FImage.size());
  int FW = ProgramViewSize().width(), FH = ProgramViewSize().height();
  std::vector<std::uint32_t> FScreen = std::vector<std::uint32_t>(std::size_t(FW) * std::size_t(FH));
};

void Circle(benchmark::State& State) {
  TProgram Program;
  TClicks Ours(Program, CircleA, CircleB, Qt::AltModifier);
  TPeerStamps Peer;
  TCopyFloor Floor(true);
  RunPaired(State, std::ref(Ours), std::ref(Peer), std::ref(Floor));
  Program.CheckPainted(State);
  State.SetLabel(std::to_string(Peer.Count()) + " stamps");
}

// The large image on the ours side, the program's own size on the peer side.
void LargeImage(benchmark::State& State, TPoint A, TPoint B, Qt::KeyboardModifier Keys) {
  TProgram Large(7680, 4320), Small;
  TClicks OnLarge(Large, A, B, Keys), OnSmall(Small, A, B, Keys);
  RunPaired(State, std::ref(OnLarge), std::ref(OnSmall));
  Large.CheckPainted(State);
  Small.CheckPainted(State);
}

// Ctrl+Z or Ctrl+Y with its repaint; the other key follows, untimed.
class TUndoKey {
 public:
  TUndoKey(TProgram& Program, bool Redo) : FProgram(Program), FRedo(Redo) {}
  double operator()() {
    const double Seconds = Timed([&] { Key(FProgram.View(), FRedo ? Qt::Key_Y : Qt::Key_Z, Qt::ControlModifier); });
    Key(FProgram.View(), FRedo ? Qt::Key_Z : Qt::Key_Y, Qt::ControlModifier);
    return Seconds;
  }

 private:
  TProgram& FProgram;
  bool FRedo;
};

void UndoRedo(benchmark::State& State, bool Redo) {
  TProgram Program;
  Program.MakeTilesDistinct();
  Click(Program.View(), CircleA, Qt::AltModifier);
  Click(Program.View(), CircleB, Qt::AltModifier);
  if (Redo) Key(Program.View(), Qt::Key_Z, Qt::ControlModifier);
  Program.Mark();
  TUndoKey Ours(Program, Redo);
  TCopyFloor Floor(false);
  RunPaired(State, std::ref(Ours), {}, std::ref(Floor));
  Program.CheckPainted(State);
}

}  // namespace

void RegisterClickBenchmarks() {
  using benchmark::RegisterBenchmark;
  Figure("F1", "1 Alt+click circle r=1000, start-up state");
  Row(RegisterBenchmark("F1/paired", Circle));
  // The peer column holds the same click on the 1920 x 1080 image: ours/peer is the size ratio.
  Figure("F2a", "2 circle click, 7680x4320 (peer: 1920x1080)");
  Row(RegisterBenchmark("F2a/paired", LargeImage, CircleA, CircleB, Qt::AltModifier));
  Figure("F2b", "2 Ctrl+click 500 px, 7680x4320 (peer: 1920x1080)");
  Row(RegisterBenchmark("F2b/paired", LargeImage, LineA, LineB, Qt::ControlModifier));
  Figure("F6a", "6 Ctrl+Z after a circle");
  Row(RegisterBenchmark("F6a/paired", UndoRedo, false));
  Figure("F6b", "6 Ctrl+Y after a circle");
  Row(RegisterBenchmark("F6b/paired", UndoRedo, true));
}

}  // namespace bench
