// SPDX-License-Identifier: MIT
// Input to pixel in real windows, on xcb only: the program as a process of its own, the Scribble
// peer as another, a bare Xlib program as the floor, all three on the suite's Xvfb, driven with
// XTEST pointer input and timed to the first poll of the server's screen (its -fbdir file) that
// shows each event's dab. The three run in turn, drag by drag, the order swapped each round; the
// harness, the server and the programs each on a CPU of their own where there are three.
// On Wayland the same, each program under a weston of its own that runs as a window of the same
// Xvfb (its X11 backend), takes the XTEST input there and composes into that window.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "figures.h"
#include "rig.h"
#include "support/screenprobe.h"

extern char** environ;

namespace bench {
namespace {

using namespace screenprobe;

constexpr std::uint32_t Blue = 0x053959;  // the image at start-up, in all three
constexpr int Step = 4;                   // pixels a move: no dab's 3 x 3 touches the next's
constexpr int LaneGap = 8;                // rows between lanes
constexpr double Timeout = 2;             // seconds without a dab: it never came, even on a busy machine

void Pause(double Seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(Seconds)); }

// This process's environment with Drop's variables taken out and Add's (NAME=value) put in.
std::vector<std::string> Environment(const std::vector<std::string>& Drop, const std::vector<std::string>& Add) {
  std::vector<std::string> Env;
  for (char** E = environ; *E; ++E) {
    const std::string Entry = *E;
    const std::string Name = Entry.substr(0, Entry.find('='));
    bool Keep = std::find(Drop.begin(), Drop.end(), Name) == Drop.end();
    for (const std::string& A : Add) Keep = Keep && A.substr(0, A.find('=')) != Name;
    if (Keep) Env.push_back(Entry);
  }
  Env.insert(Env.end(), Add.begin(), Add.end());
  return Env;
}

// Starts a program on a CPU (or any, for a negative one), its output into Log (or nowhere); it
// dies with this process.
pid_t Spawn(std::vector<std::string> Args, std::vector<std::string> Env, int Cpu, const std::string& Log = {}) {
  std::vector<char*> Argv, Envp;
  for (std::string& A : Args) Argv.push_back(A.data());
  for (std::string& E : Env) Envp.push_back(E.data());
  Argv.push_back(nullptr);
  Envp.push_back(nullptr);
  const pid_t Parent = getpid();
  const pid_t Pid = fork();
  if (Pid != 0) return Pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != Parent) _exit(127);
  if (Cpu >= 0) {
    cpu_set_t One;
    CPU_ZERO(&One);
    CPU_SET(Cpu, &One);
    sched_setaffinity(0, sizeof One, &One);
  }
  const int Null = open("/dev/null", O_RDWR);
  const int Out = Log.empty() ? Null : open(Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(Null, STDIN_FILENO);
  dup2(Out, STDOUT_FILENO);
  dup2(Out, STDERR_FILENO);
  execve(Argv[0], Argv.data(), Envp.data());
  execvpe(Argv[0], Argv.data(), Envp.data());
  _exit(127);
}

// A cursor theme whose arrow is one transparent pixel: the compositor draws the pointer into the
// very pixels a poll waits on, as an X server would without -nocursor.
void WriteBlankCursors(const std::string& Icons) {
  const std::string Dir = Icons + "/blank/cursors";
  std::filesystem::create_directories(Dir);
  const std::uint32_t Image = 0xfffd0002, Size = 24;
  // Xcursor: the file header, one table entry, one 1 x 1 image chunk, little-endian.
  const std::uint32_t Words[] = {0x72756358 /* "Xcur" */, 16, 0x10000, 1, Image, Size, 28,
                                 36, Image, Size, 1, 1, 1, 0, 0, 0, 0};
  for (const char* Name : {"left_ptr", "default", "arrow", "top_left_arrow", "left_arrow"}) {
    std::ofstream Out(Dir + "/" + Name, std::ios::binary);
    Out.write(reinterpret_cast<const char*>(Words), sizeof Words);
  }
}

// One of the three programs: spawned on its CPU, its window placed, its lanes handed out.
struct TSide {
  const char* Name;
  std::string Path;
  std::vector<std::string> Args;
  TSpot Origin;  // the window's on the root
  pid_t Pid = -1;
  pid_t Compositor = -1;  // on Wayland, its weston
  int LaneY = 20, LaneX = 20;
};

class TRealWindows {
 public:
  explicit TRealWindows(bool Wayland = false) : FWayland(Wayland), FScreen(ScreenFile), FPointer(DisplayName) {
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
      FCompositorCpu = Cpus.size() >= 4 ? Cpus[Cpus.size() - 4] : FClientCpu;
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
    FWindow = Window;
    FSides = {{"ours", BRISVANE_EXE, {}, {0, 0}},
              {"peer", Dir + "brisvane_scribble_peer", Sizes, {Window.width() + 40, 0}}};
    // No floor on Wayland: a bare Wayland client needs the protocol's headers, which are not here.
    if (!FWayland) FSides.push_back({"floor", Dir + "brisvane_xlib_floor", Sizes, {2 * (Window.width() + 40), 0}});
    if (FWayland) {
      std::string Template = (std::filesystem::temp_directory_path() / "brisvane-nested-XXXXXX").string();
      if (!mkdtemp(Template.data())) {
        FError = "no runtime directory";
        return;
      }
      FRuntimeDir = Template;
      WriteBlankCursors(FRuntimeDir + "/icons");
    }
    for (TSide& S : FSides)
      if (!(FWayland ? StartNested(S) : Start(S))) return;
  }

  ~TRealWindows() {
    for (TSide& S : FSides)
      for (const pid_t P : {S.Pid, S.Compositor})
        if (P > 0) {
          kill(P, SIGKILL);
          waitpid(P, nullptr, 0);
        }
    if (!FRuntimeDir.empty()) {
      std::error_code Ignored;
      std::filesystem::remove_all(FRuntimeDir, Ignored);
    }
    if (FHarnessCpu >= 0) {
      // This thread and the server back on every CPU for the rows that follow.
      sched_setaffinity(0, sizeof FOwnCpus, &FOwnCpus);
      UnpinProcess(ServerPid);
    }
  }

  const std::string& Error() const { return FError; }
  TSide& Side(int I) { return FSides[std::size_t(I)]; }
  int Sides() const { return int(FSides.size()); }
  bool Wayland() const { return FWayland; }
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
    std::vector<std::string> Args{S.Path};
    Args.insert(Args.end(), S.Args.begin(), S.Args.end());
    S.Pid = Spawn(Args, Environment({}, {}), FClientCpu);
    if (S.Pid < 0) return Fail(std::string("cannot start ") + S.Name);
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    unsigned long Window = 0;
    while (!(Window = WindowOf(FPointer.Connection(), S.Pid)) && std::chrono::steady_clock::now() < Deadline)
      Pause(0.01);
    if (!Window) return Fail(std::string(S.Name) + " showed no window");
    if (!PlaceWindow(FPointer.Connection(), Window, S.Origin)) return Fail(std::string(S.Name) + "'s window did not move");
    return Painted(S, Deadline);
  }

  // A weston of the side's own as a window of the suite's Xvfb, its one output the program's
  // window's size, in a shell that fills it with the program's window; then the program on it.
  bool StartNested(TSide& S) {
    const std::string Socket = std::string("brisvane-") + S.Name + "-" + std::to_string(getpid());
    const std::string Log = FRuntimeDir + "/weston-" + S.Name + ".log";
    S.Compositor = Spawn({"weston", "--backend=x11-backend.so", "--use-pixman", "--shell=kiosk-shell.so",
                          "--socket=" + Socket, "--no-config", "--idle-time=0",
                          "--width=" + std::to_string(FWindow.width()), "--height=" + std::to_string(FWindow.height())},
                         Environment({"WAYLAND_DISPLAY", "WAYLAND_SOCKET"}, {"XDG_RUNTIME_DIR=" + FRuntimeDir}),
                         FCompositorCpu, Log);
    if (S.Compositor < 0) return Fail("cannot start weston");
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    unsigned long Window = 0;
    const std::regex Output("x11 output \\d+x\\d+, window id (\\d+)");
    while (!Window && std::chrono::steady_clock::now() < Deadline) {
      Pause(0.02);
      std::ifstream In(Log);
      std::stringstream Text;
      Text << In.rdbuf();
      const std::string All = Text.str();
      std::smatch M;
      if (std::regex_search(All, M, Output) && std::filesystem::exists(FRuntimeDir + "/" + Socket))
        Window = std::stoul(M[1]);
    }
    if (!Window) return Fail(std::string(S.Name) + ": weston opened no output window");
    if (!PlaceWindow(FPointer.Connection(), Window, S.Origin)) return Fail(std::string(S.Name) + ": weston's window did not move");
    std::vector<std::string> Args{S.Path};
    Args.insert(Args.end(), S.Args.begin(), S.Args.end());
    S.Pid = Spawn(Args,
                  Environment({"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_SOCKET"},
                              {"XDG_RUNTIME_DIR=" + FRuntimeDir, "WAYLAND_DISPLAY=" + Socket, "QT_QPA_PLATFORM=wayland",
                               "XCURSOR_PATH=" + FRuntimeDir + "/icons", "XCURSOR_THEME=blank", "XCURSOR_SIZE=24"}),
                  FClientCpu);
    if (S.Pid < 0) return Fail(std::string("cannot start ") + S.Name);
    return Painted(S, Deadline);
  }

  bool Painted(TSide& S, std::chrono::steady_clock::time_point Deadline) {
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

  bool FWayland;
  TScreen FScreen;
  TPointer FPointer;
  std::vector<TSide> FSides;
  QSize FView, FWindow;
  std::string FError, FRuntimeDir;
  int FHarnessCpu = -1, FClientCpu = -1, FCompositorCpu = -1;
  cpu_set_t FOwnCpus;
};

// The pointer to From with the button up, then the button down there; the seconds to its dab.
double PressAt(TRealWindows& Rig, TSpot From) {
  if (Rig.Wayland()) {
    // Weston takes the pointer into a window it has just entered only at a motion inside it.
    Rig.Pointer().MoveTo({From.X - 2, From.Y});
    Rig.Pointer().Sync();
    Pause(0.02);
  }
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
  const int N = Rig.Sides();
  for (int R = 0; R < Rounds; ++R)
    for (int I = 0; I < N; ++I) {
      TSide& S = Rig.Side(R % 2 ? N - 1 - I : I);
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

// The rig for a row, or nothing with the row failed.
std::unique_ptr<TRealWindows> Rig(benchmark::State& State, bool Wayland) {
  auto Rig = std::make_unique<TRealWindows>(Wayland);
  if (Rig->Error().empty()) {
    if (Wayland) State.SetLabel("weston nested in the Xvfb");
    return Rig;
  }
  State.SkipWithError(Rig->Error().c_str());
  return nullptr;
}

// Side I's counter for the row's figure, or for figure Key.
void Report(benchmark::State& State, int I, const std::vector<double>& Seen, double Value, const std::string& Key = {}) {
  if (Seen.empty()) return;  // a side this platform has not
  State.counters[Key.empty() ? std::string(Names[I]) : std::string(Names[I]) + ':' + Key] = Value;
}

void PressToPixel(benchmark::State& State, bool Wayland) {
  std::vector<double> Seen[3];
  for (auto _ : State) {
    std::unique_ptr<TRealWindows> Made = bench::Rig(State, Wayland);
    if (!Made) return;
    TRealWindows& Rig = *Made;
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
  for (int I = 0; I < 3; ++I) Report(State, I, Seen[I], Quantile(Seen[I], 0.5));
}

// Each side in turn, Rounds times: a drag pressed at the start of a bare lane of Moves moves,
// then Work(Rig, S, From) sends and times the moves, then the release. False once a dab never
// showed (or the lane was not bare): the row has failed.
template <class TWork>
bool DragsInTurn(benchmark::State& State, bool Wayland, int Moves, int Rounds, TWork&& Work) {
  for (auto _ : State) {
    std::unique_ptr<TRealWindows> Made = bench::Rig(State, Wayland);
    if (!Made) return false;
    TRealWindows& Rig = *Made;
    const bool Done = InTurn(State, Rig, Rounds, [&](TSide& S, int) {
      TSpot From;
      if (!Rig.Lane(S, Moves, From) || !Rig.Bare(From)) return false;
      if (PressAt(Rig, From) < 0) return false;
      Pause(0.02);
      const bool Shown = Work(Rig, S, From);
      ReleaseButton(Rig);
      return Shown;
    });
    if (!Done) return false;
  }
  return true;
}

// A drag at a rate: the motions' latencies (median, and the p95 under PercentileKey) and the
// CPU each move cost the program (under CpuKey).
void Drag(benchmark::State& State, bool Wayland, double Hz, int Moves, int Rounds, std::string PercentileKey,
          std::string CpuKey) {
  std::vector<double> Seen[3];
  double Cpu[3] = {0, 0, 0};
  int Counted[3] = {0, 0, 0};
  if (Smoke) {
    Moves = 10;
    Rounds = 1;
  }
  if (!DragsInTurn(State, Wayland, Moves, Rounds, [&](TRealWindows& Rig, TSide& S, TSpot From) {
        const double Before = CpuSeconds(S.Pid);
        const std::vector<double> T = TimeMotions(Rig.Screen(), Rig.Pointer(), Along(From, Moves), 1.0 / Hz, Timeout);
        // What a paint held back for a while still costs counts.
        Pause(0.03);
        const int I = IndexOf(S);
        Cpu[I] += CpuSeconds(S.Pid) - Before;
        Counted[I] += Moves;
        Seen[I].insert(Seen[I].end(), T.begin(), T.end());
        return std::all_of(T.begin(), T.end(), [](double V) { return V >= 0; });
      }))
    return;
  for (int I = 0; I < 3; ++I) {
    Report(State, I, Seen[I], Quantile(Seen[I], 0.5));
    Report(State, I, Seen[I], Quantile(Seen[I], 0.95), PercentileKey);
    Report(State, I, Seen[I], Cpu[I] / std::max(1, Counted[I]), CpuKey);
  }
}

// Moves sent back to back, then nothing: the seconds from the last one's flush to its dab.
void Burst(benchmark::State& State, bool Wayland) {
  const int Moves = Smoke ? 20 : 200, Rounds = Smoke ? 1 : 5;
  std::vector<double> Seen[3];
  if (!DragsInTurn(State, Wayland, Moves, Rounds, [&](TRealWindows& Rig, TSide& S, TSpot From) {
        const std::vector<TSpot> Path = Along(From, Moves);
        for (std::size_t K = 0; K + 1 < Path.size(); ++K) Rig.Pointer().MoveTo(Path[K]);
        const std::vector<double> T = TimeMotions(Rig.Screen(), Rig.Pointer(), {Path.back()}, 0, Timeout);
        Pause(0.03);
        Seen[IndexOf(S)].push_back(T[0]);
        return T[0] >= 0;
      }))
    return;
  for (int I = 0; I < 3; ++I) Report(State, I, Seen[I], Quantile(Seen[I], 0.5));
}

// Whether weston is there to run.
bool HaveWeston() {
  const char* Path = std::getenv("PATH");
  std::stringstream Dirs(Path ? Path : "");
  for (std::string Dir; std::getline(Dirs, Dir, ':');)
    if (!Dir.empty() && access((Dir + "/weston").c_str(), X_OK) == 0) return true;
  return false;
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
  // The Wayland rows run here too, on the same Xvfb, and are shown as Wayland's: "@wayland".
  for (const bool Wayland : {false, true}) {
    if (Wayland && !HaveWeston()) break;
    const std::string On = Wayland ? "@wayland" : "";
    Once(RegisterBenchmark(("F8a" + On + "/paired").c_str(), PressToPixel, Wayland));
    Once(RegisterBenchmark(("F8b" + On + "/paired").c_str(), Drag, Wayland, 125.0, 25, 4, std::string("F8c"), std::string("F8g")));
    Once(RegisterBenchmark(("F8d" + On + "/paired").c_str(), Drag, Wayland, 1000.0, 125, 4, std::string("F8e"), std::string("F8h")));
    Once(RegisterBenchmark(("F8f" + On + "/paired").c_str(), Burst, Wayland));
  }
}

}  // namespace bench
