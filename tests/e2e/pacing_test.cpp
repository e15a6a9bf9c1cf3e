// SPDX-License-Identifier: MIT
// Moves reach the screen as they come: pointer input through XTEST, each move's dab waited for in
// the X server's own screen, and the window at the end compared with a full repaint.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "pixels.h"
#include "programfixture.h"
#include "support/screenprobe.h"

using namespace screenprobe;

namespace {

// What Qt takes an X screen's refresh to be where the server reports none, as Xvfb does.
constexpr double Frame = 1.0 / 60;

// Bounds a busy two-CPU machine meets. Painted as they come, moves show in well under a
// millisecond here (a Scribble-like Qt program takes about 0.7); a timer that holds moves for a
// frame's time shows them at 9 ms on the median and up to 19. No move may wait two frames.
constexpr double MedianBound = 0.004, P95Bound = 0.012, EachBound = 2 * Frame;
// The last move of a burst, on the median of the bursts: on X11 nothing is in flight once the
// server has the previous flush, so it follows at once (a Scribble-like Qt program: about 2 ms
// for 200 moves; under load up to 5, now and then 15; the median of five once reached 9). A
// timer that holds moves for a frame shows it after 16 to 18 ms.
constexpr double BurstLastBound = 0.012;

// Under the sanitizers the program is many times slower: the times are not checked there, only
// that every dab shows and the window ends as a full repaint shows it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool Timed = false;
#else
constexpr bool Timed = true;
#endif
// How long after the last input the window must be at rest.
constexpr double AtRest = Timed ? 2 * Frame : 0.5;

// Between polls of the screen, so that the poll leaves a small machine's CPUs to the program
// and the server.
constexpr double PollGap = 50e-6;

void Pause(double Seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(Seconds)); }

class MovesOnScreen : public ProgramFixture {
 protected:
  MovesOnScreen() { PolledScreen = true; }

  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFailure() || IsSkipped()) return;
    Screen.emplace(ScreenFile());
    ASSERT_TRUE(Screen->Error().empty()) << Screen->Error();
    Pointer.emplace(Display.toStdString());
    ASSERT_TRUE(Pointer->Ok()) << "no XTEST on " << Display.toStdString();
    // Each on a CPU of its own where there are three: what is timed is then the program's path.
    const std::vector<int> Cpus = AllowedCpus();
    if (Cpus.size() >= 3) {
      sched_getaffinity(0, sizeof FOwn, &FOwn);
      Pinned = true;
      cpu_set_t One;
      CPU_ZERO(&One);
      CPU_SET(Cpus[Cpus.size() - 1], &One);
      sched_setaffinity(0, sizeof One, &One);
      PinProcess(ServerPid(), Cpus[Cpus.size() - 2]);
      PinProcess(ProgramPid(), Cpus[Cpus.size() - 3]);
    }
  }

  void TearDown() override {
    if (Pinned) sched_setaffinity(0, sizeof FOwn, &FOwn);
    // Closed while the server is up: Xlib ends the process on a connection it finds lost.
    Pointer.reset();
    Screen.reset();
    ProgramFixture::TearDown();
  }

  TSpot OnRoot(QPoint P) const { return {Geometry.x() + P.x(), Geometry.y() + P.y()}; }

  // Button down at P, its dab awaited.
  void PressAt(QPoint P) {
    Pointer->MoveTo(OnRoot(P));
    Pointer->Sync();
    Pause(0.01);
    ASSERT_GE(TimePress(*Screen, *Pointer, OnRoot(P), 2.0), 0) << "no dab under the press";
    Pause(0.05);
  }

  void ReleaseButton() {
    Pointer->Button(false);
    Pointer->Sync();
  }

  static std::vector<TSpot> Along(TSpot From, int Moves) {
    std::vector<TSpot> Path;
    for (int K = 1; K <= Moves; ++K) Path.push_back({From.X + 4 * K, From.Y});
    return Path;
  }

  // The window's client area as the server holds it now.
  QImage FromScreen() const {
    QImage Image(Geometry.size(), QImage::Format_RGB32);
    const std::vector<std::uint32_t> Pixels = Screen->Area(Geometry.x(), Geometry.y(), Geometry.width(), Geometry.height());
    for (int Y = 0; Y < Image.height(); ++Y)
      for (int X = 0; X < Image.width(); ++X)
        Image.setPixel(X, Y, 0xFF000000 | Pixels[std::size_t(Y) * std::size_t(Image.width()) + std::size_t(X)]);
    return Image;
  }

  // The view now against the view a full repaint shows: a new size gives the window a new backing
  // store, painted whole, and the old size comes back.
  void ExpectAFullRepaintShows(const QImage& Now) {
    ASSERT_GT(WhitePixels(Now).size(), 100u) << "nothing was drawn";
    const QSize Size = Geometry.size();
    Xdo({"windowsize", WindowId, QString::number(Size.width() + 37), QString::number(Size.height() + 29)});
    ASSERT_TRUE(Await([&](const QImage& I) { return I.size() == Size + QSize(37, 29); })) << "the window kept its size";
    Xdo({"windowsize", WindowId, QString::number(Size.width()), QString::number(Size.height())});
    const std::optional<QImage> Full = Await([&](const QImage& I) { return I.size() == Size; });
    ASSERT_TRUE(Full) << "the window did not come back to its size";
    // Less a margin at the view's right and bottom, where the size round trip may move an edge.
    const QRect Compared = ViewArea.adjusted(0, 0, -4, -4);
    int Stale = 0;
    QPoint First(-1, -1);
    for (int Y = Compared.top(); Y <= Compared.bottom(); ++Y)
      for (int X = Compared.left(); X <= Compared.right(); ++X)
        if ((Now.pixel(X, Y) & 0xFFFFFF) != (Full->pixel(X, Y) & 0xFFFFFF) && Stale++ == 0) First = {X, Y};
    EXPECT_EQ(Stale, 0) << "pixels differ from a full repaint, the first at " << testing::PrintToString(First);
  }

  std::optional<TScreen> Screen;
  std::optional<TPointer> Pointer;

 private:
  bool Pinned = false;
  cpu_set_t FOwn;
};

std::string Milliseconds(double Seconds) { return std::to_string(Seconds * 1e3) + " ms"; }

TEST_F(MovesOnScreen, EachMoveOfADragAt125HzShowsWithinMillisecondsAndTheEndIsAFullRepaint) {
  const QPoint From(60, 100);
  PressAt(From);
  if (HasFatalFailure()) return;
  const std::vector<double> Shown = TimeMotions(*Screen, *Pointer, Along(OnRoot(From), 150), 1.0 / 125, 1.0, PollGap);
  ReleaseButton();
  std::vector<std::size_t> Late;
  for (std::size_t K = 0; K < Shown.size(); ++K) {
    ASSERT_GE(Shown[K], 0) << "move " << K << " never showed";
    if (Shown[K] > EachBound) Late.push_back(K);
  }
  if (Timed) {
    EXPECT_LE(Quantile(Shown, 0.5), MedianBound) << "median " << Milliseconds(Quantile(Shown, 0.5));
    EXPECT_LE(Quantile(Shown, 0.95), P95Bound) << "95th percentile " << Milliseconds(Quantile(Shown, 0.95));
    EXPECT_EQ(Late, std::vector<std::size_t>{}) << "moves later than two frames; the latest took "
                                                << Milliseconds(*std::max_element(Shown.begin(), Shown.end()));
  }
  Pause(AtRest);
  ExpectAFullRepaintShows(FromScreen());
}

TEST_F(MovesOnScreen, TheLastMoveOfABurstShowsAtOnceAndTwoFramesLaterTheWindowIsAFullRepaint) {
  // Bursts of moves sent back to back, far faster than frames, each then followed by nothing.
  constexpr int Bursts = 5;
  std::vector<double> Lasts;
  for (int B = 0; B < Bursts; ++B) {
    const QPoint From(60, 100 + 40 * B);
    PressAt(From);
    if (HasFatalFailure()) return;
    const std::vector<TSpot> Path = Along(OnRoot(From), 100);
    for (std::size_t K = 0; K + 1 < Path.size(); ++K) Pointer->MoveTo(Path[K]);
    const auto Sent = std::chrono::steady_clock::now();
    const double Last = TimeMotions(*Screen, *Pointer, {Path.back()}, 0, AtRest, PollGap)[0];
    // Two frames after the burst, with no more input, the window must be at rest and whole.
    std::this_thread::sleep_until(Sent + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(AtRest)));
    const QImage Now = FromScreen();
    ASSERT_GE(Last, 0) << "burst " << B << ": the last move's dab was not on screen two frames later";
    Lasts.push_back(Last);
    // The button still down: a release would spray one more dab.
    if (B == Bursts - 1) ExpectAFullRepaintShows(Now);
    ReleaseButton();
    Pause(0.05);
  }
  if (Timed) {
    EXPECT_LE(Quantile(Lasts, 0.5), BurstLastBound) << "the bursts' last moves showed after " << [&] {
      std::string All;
      for (const double L : Lasts) All += Milliseconds(L) + "  ";
      return All;
    }();
  }
}

}  // namespace
