// SPDX-License-Identifier: MIT
// Input to pixel in real windows, on xcb only: the program as a process of its own, the Scribble
// peer as another, a bare Xlib program as the floor, all three on the suite's Xvfb, driven with
// XTEST pointer input and timed to the first poll of the server's screen (its -fbdir file) that
// shows each event's dab. The three run in turn, drag by drag, the order swapped each round; the
// harness, the server and the programs each on a CPU of their own where there are three.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "figures.h"
#include "rig.h"
#include "support/screenprobe.h"

namespace bench {
namespace {

using namespace screenprobe;

constexpr std::uint32_t Blue = 0x053959;  // the image at start-up, in all three
constexpr int Step = 4;                   // pixels a move: no dab's 3 x 3 touches the next's
constexpr int LaneGap = 8;                // rows between lanes
constexpr double Timeout = 0.5;           // seconds without a dab: it never came

void Pause(double Seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(Seconds)); }

// One of the three programs: spawned on its CPU, its window placed, its lanes handed out.
struct TSide {
  const char* Name;
  std::string Path;
  std::vector<std::string> Args;
  TSpot Origin;  // the window's on the root
  pid_t Pid = -1;
  int LaneY = 20, LaneX = 20;
};

class TRealWindows {
 public:
  TRealWindows() : FScreen(ScreenFile), FPointer(DisplayName) {
    if (!FScreen.Error().empty()) {
      FError = FScreen.Error();
      return;
    }
    if (!FPointer.Ok()) {
      FError = "no XTEST on " + DisplayName;
      return;
    }
    sched_getaffinity(0, sizeof FOwnCpus, &FOwnCpus);
    const std::vector<int> Cpus = AllowedCpus();
    if (Cpus.size() >= 3) {
      FHarnessCpu = Cpus[Cpus.size() - 1];
      PinProcess(ServerPid, Cpus[Cpus.size() - 2]);
      FClientCpu = Cpus[Cpus.size() - 3];
      cpu_set_t One;
      CPU_ZERO(&One);
      CPU_SET(FHarnessCpu, &One);
      sched_setaffinity(0, sizeof One, &One);  // this thread only
    }
    const QSize View = ProgramViewSize(), Window = ProgramWindowSize();
    FView = View;
    const std::vector<std::string> Sizes{std::to_string(View.width()), std::to_string(View.height()),
                                         std::to_string(Window.width()), std::to_string(Window.height())};
    const std::string Dir = QCoreApplication::applicationDirPath().toStdString() + '/';
    FSides = {{"ours", BRISVANE_EXE, {}, {0, 0}},
              {"peer", Dir + "brisvane_scribble_peer", Sizes, {Window.width() + 40, 0}},
              {"floor", Dir + "brisvane_xlib_floor", Sizes, {2 * (Window.width() + 40), 0}}};
    for (TSide& S : FSides)
      if (!Start(S)) return;
  }

  ~TRealWindows() {
    for (TSide& S : FSides)
      if (S.Pid > 0) {
        kill(S.Pid, SIGKILL);
        waitpid(S.Pid, nullptr, 0);
      }
    if (FHarnessCpu >= 0) {
      // This thread and the server back on every CPU for the rows that follow.
      sched_setaffinity(0, sizeof FOwnCpus, &FOwnCpus);
      UnpinProcess(ServerPid);
    }
  }

  const std::string& Error() const { return FError; }
  TSide& Side(int I) { return FSides[std::size_t(I)]; }
  const TScreen& Screen() const { return FScreen; }
  TPointer& Pointer() { return FPointer; }

  // The start of a fresh stretch of Moves moves in a side's view, on the root; false when the
  // view is full.
  bool Lane(TSide& S, int Moves, TSpot& From) {
    const int Length = Moves * Step + 4;
    if (S.LaneX + Length > FView.width() - 20) {
      S.LaneX = 20;
      S.LaneY += LaneGap;
    }
    if (S.LaneY > FView.height() - 20 || Length > FView.width() - 40) return false;
    From = {S.Origin.X + S.LaneX, S.Origin.Y + S.LaneY};
    S.LaneX += Length + 4;
    return true;
  }

  // Whether the 3 x 3 around a spot shows the bare image.
  bool Bare(TSpot At) const {
    for (std::uint32_t P : FScreen.Area(At.X - 1, At.Y - 1, 3, 3))
      if (P != Blue) return false;
    return true;
  }

 private:
  bool Start(TSide& S) {
    std::vector<char*> Argv{const_cast<char*>(S.Path.c_str())};
    for (std::string& A : S.Args) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    const pid_t Parent = getpid();
    S.Pid = fork();
    if (S.Pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != Parent) _exit(127);
      if (FClientCpu >= 0) {
        cpu_set_t One;
        CPU_ZERO(&One);
        CPU_SET(FClientCpu, &One);
        sched_setaffinity(0, sizeof One, &One);
      }
      const int Null = open("/dev/null", O_RDWR);
      dup2(Null, STDIN_FILENO);
      dup2(Null, STDOUT_FILENO);
      dup2(Null, STDERR_FILENO);
      execv(Argv[0], Argv.data());
      _exit(127);
    }
    if (S.Pid < 0) return Fail(std::string("cannot start ") + S.Name);
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    unsigned long Window = 0;
    while (!(Window = WindowOf(FPointer.Connection(), S.Pid)) && std::chrono::steady_clock::now() < Deadline)
      Pause(0.01);
    if (!Window) return Fail(std::string(S.Name) + " showed no window");
    if (!PlaceWindow(FPointer.Connection(), Window, S.Origin)) return Fail(std::string(S.Name) + "'s window did not move");
    // Painted where it now stands: the view's corners show the image.
    const TSpot Corners[] = {{S.Origin.X + 5, S.Origin.Y + 5}, {S.Origin.X + FView.width() - 6, S.Origin.Y + FView.height() - 6}};
    while (!(Bare(Corners[0]) && Bare(Corners[1])) && std::chrono::steady_clock::now() < Deadline) Pause(0.01);
    if (!(Bare(Corners[0]) && Bare(Corners[1]))) return Fail(std::string(S.Name) + "'s window never showed its image");
    Pause(0.1);
    return true;
  }

  bool Fail(const std::string& Why) {
    FError = Why;
    return false;
  }

  TScreen FScreen;
  TPointer FPointer;
  std::vector<TSide> FSides;
  QSize FView;
  std::string FError;
  int FHarnessCpu = -1, FClientCpu = -1;
  cpu_set_t FOwnCpus;
};

// The pointer to From with the button up, then the button down there; the seconds to its dab.
double PressAt(TRealWindows& Rig, TSpot From) {
  Rig.Pointer().MoveTo(From);
  Rig.Pointer().Sync();
  Pause(0.005);
  return TimePress(Rig.Screen(), Rig.Pointer(), From, Timeout);
}

void ReleaseButton(TRealWindows& Rig) {
  Rig.Pointer().Button(false);
  Rig.Pointer().Sync();
  Pause(0.02);
}

std::vector<TSpot> Along(TSpot From, int Moves) {
  std::vector<TSpot> Path;
  for (int K = 1; K <= Moves; ++K) Path.push_back({From.X + Step * K, From.Y});
  return Path;
}

// Runs Work for each side in turn, Rounds times, the order swapped each round.
template <class TWork>
bool InTurn(benchmark::State& State, TRealWindows& Rig, int Rounds, TWork&& Work) {
  for (int R = 0; R < Rounds; ++R)
    for (int I = 0; I < 3; ++I) {
      TSide& S = Rig.Side(R % 2 ? 2 - I : I);
      if (!Work(S, I)) {
        State.SkipWithError((std::string(S.Name) + ": the dab never showed, or the view was not bare").c_str());
        return false;
      }
    }
  return true;
}

const char* const Names[3] = {"ours", "peer", "floor"};

int IndexOf(const TSide& S) {
  for (int I = 0; I < 3; ++I)
    if (std::string(S.Name) == Names[I]) return I;
  return 0;
}

void PressToPixel(benchmark::State& State) {
  std::vector<double> Seen[3];
  for (auto _ : State) {
    TRealWindows Rig;
    if (!Rig.Error().empty()) {
      State.SkipWithError(Rig.Error().c_str());
      return;
    }
    const bool Done = InTurn(State, Rig, Smoke ? 1 : 25, [&](TSide& S, int) {
      TSpot At;
      if (!Rig.Lane(S, 1, At) || !Rig.Bare(At)) return false;
      const double T = PressAt(Rig, At);
      ReleaseButton(Rig);
      Seen[IndexOf(S)].push_back(T);
      return T >= 0;
    });
    if (!Done) return;
  }
  for (int I = 0; I < 3; ++I) State.counters[Names[I]] = Quantile(Seen[I], 0.5);
}

// A drag at a rate: the motions' latencies (median, and the p95 under PercentileKey) and the
// CPU each move cost the program (under CpuKey).
void Drag(benchmark::State& State, double Hz, int Moves, int Rounds, std::string PercentileKey, std::string CpuKey) {
  std::vector<double> Seen[3];
  double Cpu[3] = {0, 0, 0};
  int Counted[3] = {0, 0, 0};
  if (Smoke) {
    Moves = 10;
    Rounds = 1;
  }
  for (auto _ : State) {
    TRealWindows Rig;
    if (!Rig.Error().empty()) {
      State.SkipWithError(Rig.Error().c_str());
      return;
    }
    const bool Done = InTurn(State, Rig, Rounds, [&](TSide& S, int) {
      TSpot From;
      if (!Rig.Lane(S, Moves, From) || !Rig.Bare(From)) return false;
      if (PressAt(Rig, From) < 0) return false;
      Pause(0.02);
      const double Before = CpuSeconds(S.Pid);
      const std::vector<double> T = TimeMotions(Rig.Screen(), Rig.Pointer(), Along(From, Moves), 1.0 / Hz, Timeout);
      // What a paint held back for a while still costs counts.
      Pause(0.03);
      const int I = IndexOf(S);
      Cpu[I] += CpuSeconds(S.Pid) - Before;
      Counted[I] += Moves;
      ReleaseButton(Rig);
      Seen[I].insert(Seen[I].end(), T.begin(), T.end());
      return std::all_of(T.begin(), T.end(), [](double V) { return V >= 0; });
    });
    if (!Done) return;
  }
  for (int I = 0; I < 3; ++I) {
    State.counters[Names[I]] = Quantile(Seen[I], 0.5);
    State.counters[std::string(Names[I]) + ':' + PercentileKey] = Quantile(Seen[I], 0.95);
    State.counters[std::string(Names[I]) + ':' + CpuKey] = Cpu[I] / std::max(1, Counted[I]);
  }
}

// Moves sent back to back, then nothing: the seconds from the last one's flush to its dab.
void Burst(benchmark::State& State) {
  const int Moves = Smoke ? 20 : 200, Rounds = Smoke ? 1 : 5;
  std::vector<double> Seen[3];
  for (auto _ : State) {
    TRealWindows Rig;
    if (!Rig.Error().empty()) {
      State.SkipWithError(Rig.Error().c_str());
      return;
    }
    const bool Done = InTurn(State, Rig, Rounds, [&](TSide& S, int) {
      TSpot From;
      if (!Rig.Lane(S, Moves, From) || !Rig.Bare(From)) return false;
      if (PressAt(Rig, From) < 0) return false;
      Pause(0.02);
      const std::vector<TSpot> Path = Along(From, Moves);
      for (std::size_t K = 0; K + 1 < Path.size(); ++K) Rig.Pointer().MoveTo(Path[K]);
      const std::vector<double> T = TimeMotions(Rig.Screen(), Rig.Pointer(), {Path.back()}, 0, Timeout);
      Pause(0.03);
      ReleaseButton(Rig);
      Seen[IndexOf(S)].push_back(T[0]);
      return T[0] >= 0;
    });
    if (!Done) return;
  }
  for (int I = 0; I < 3; ++I) State.counters[Names[I]] = Quantile(Seen[I], 0.5);
}

}  // namespace

void RegisterLatencyBenchmarks() {
  const char* Where = " (real window)";
  Figure("F8a", std::string("8 press → pixel, median") + Where);
  Figure("F8b", std::string("8 motion → pixel at 125 Hz, median") + Where);
  Figure("F8c", std::string("8 motion → pixel at 125 Hz, p95") + Where);
  Figure("F8d", std::string("8 motion → pixel at 1 kHz, median") + Where);
  Figure("F8e", std::string("8 motion → pixel at 1 kHz, p95") + Where);
  Figure("F8f", std::string("8 last move of a ") + (Smoke ? "20" : "200") + "-move burst → pixel, median" + Where);
  Figure("F8g", "8 drag CPU per move at 125 Hz (the process's own)");
  Figure("F8h", "8 drag CPU per move at 1 kHz (the process's own)");
  if (Platform != "xcb" || ScreenFile.empty()) return;
  using benchmark::RegisterBenchmark;
  const auto Once = [](benchmark::internal::Benchmark* B) { B->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond); };
  Once(RegisterBenchmark("F8a/paired", PressToPixel));
  Once(RegisterBenchmark("F8b/paired", Drag, 125.0, 25, 4, std::string("F8c"), std::string("F8g")));
  Once(RegisterBenchmark("F8d/paired", Drag, 1000.0, 125, 4, std::string("F8e"), std::string("F8h")));
  Once(RegisterBenchmark("F8f/paired", Burst));
}

}  // namespace bench
