// SPDX-License-Identifier: MIT
// Runs every figure and prints one table: figure, platform, ours, peer, floor, ours/peer,
// ours/floor. Rows are timed by Google Benchmark; peers and floors run in the same process and
// run as ours, so the ratios hold on a busy machine. --smoke runs each row once on small
// workloads. The rows that paint run offscreen here and again in a child of this program per
// real platform (--platform=xcb, --platform=wayland), each against a display server of its own.
// Figures 1 and 4 run once more offscreen in a child with the baseline build of the pixel loops
// forced (--baseline), and a second table sets them beside the default build's.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "figures.h"
#include "rig.h"
#include "support/displayserver.h"
#include "vcl/application.h"

extern char** environ;

namespace bench {

bool Smoke = false;
std::string Platform = "offscreen";
std::string DisplayName, ScreenFile;
pid_t ServerPid = -1;

namespace {
struct TFigure {
  std::string Key, Label;
};
std::vector<TFigure>& Figures() {
  static std::vector<TFigure> All;
  return All;
}
}  // namespace

void Figure(const std::string& Key, const std::string& Label) { Figures().push_back({Key, Label}); }

benchmark::internal::Benchmark* Row(benchmark::internal::Benchmark* B) {
  B->Unit(benchmark::kMicrosecond)->UseRealTime();
  if (Smoke) B->Iterations(1);
  return B;
}

void RunPaired(benchmark::State& State, const TStep& Ours, const TStep& Peer, const TStep& Floor) {
  double Sum[3] = {0, 0, 0};
  const TStep* Sides[3] = {&Ours, &Peer, &Floor};
  bool Forward = true;
  for (auto _ : State) {
    for (int I = 0; I < 3; ++I) {
      const int Side = Forward ? I : 2 - I;
      if (*Sides[Side]) Sum[Side] += (*Sides[Side])();
    }
    Forward = !Forward;
  }
  const double N = double(std::max<benchmark::IterationCount>(1, State.iterations()));
  const char* Names[3] = {"ours", "peer", "floor"};
  for (int I = 0; I < 3; ++I)
    if (*Sides[I]) State.counters[Names[I]] = Sum[I] / N;
}

namespace {

// A row's value: seconds per iteration, or bytes where the row measures memory.
struct TValue {
  double Value = 0;
  bool Bytes = false;
  std::string Label;
};

// Why a run measured nothing, or nothing when it did. Google Benchmark 1.8 replaced
// error_occurred and error_message with skipped and skip_message; 1.7 has only the former.
template <typename TRun>
auto Failure(const TRun& R, int) -> decltype(R.skip_message, std::optional<std::string>()) {
  if (!R.skipped) return std::nullopt;
  return R.skip_message;
}
template <typename TRun>
std::optional<std::string> Failure(const TRun& R, long) {
  if (!R.error_occurred) return std::nullopt;
  return R.error_message;
}

class TTableReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context& C) override {
    if (Platform == "offscreen")
      std::fprintf(stderr, "%d cores at %.0f MHz; Google Benchmark %s%s\n", C.cpu_info.num_cpus,
                   C.cpu_info.cycles_per_second / 1e6, BRISVANE_BENCHMARK_VERSION,
                   Smoke ? " (smoke run: each row once)" : "");
    return true;
  }

  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& R : Runs) {
      if (const auto Why = Failure(R, 0)) {
        FErrors.push_back(Platform + ": " + R.benchmark_name() + ": " + *Why);
        continue;
      }
      // With repetitions, the median stands for the row.
      const bool Single = R.run_type == Run::RT_Iteration && R.repetitions <= 1;
      if (!Single && R.aggregate_name != "median") continue;
      const std::string Name = R.run_name.function_name;
      if (Name.size() > 7 && Name.compare(Name.size() - 7, 7, "/paired") == 0) {
        // "F8a@wayland": a row this child measured for another platform.
        std::string Key = Name.substr(0, Name.size() - 7), On = Platform;
        if (const std::size_t At = Key.find('@'); At != std::string::npos) {
          On = Key.substr(At + 1);
          Key.resize(At);
        }
        // A counter "side" is the row's own figure; "side:F8c" another figure the same run measured.
        for (const auto& [Counter, Value] : R.counters) {
          const std::size_t Colon = Counter.find(':');
          const std::string Side = Counter.substr(0, Colon);
          if (Side != "ours" && Side != "peer" && Side != "floor" && Side != "beside-floor") continue;
          const std::string Of = Colon == std::string::npos ? Key : Counter.substr(Colon + 1);
          FRows[{On, Of + "/" + Side}] = {Value.value, false, Side == "ours" ? R.report_label : ""};
        }
        continue;
      }
      TValue V;
      const auto Bytes = R.counters.find("bytes");
      if (Bytes != R.counters.end()) {
        V = {Bytes->second.value, true, R.report_label};
      } else {
        V = {R.real_accumulated_time / double(std::max<benchmark::IterationCount>(1, R.iterations)), false,
             R.report_label};
      }
      FRows[{Platform, R.run_name.function_name}] = V;
    }
  }

  // The table is printed once every platform has reported.
  void Finalize() override {}

  // A child's rows, one a line, for the parent to read back.
  void Dump() const {
    for (const auto& [Key, V] : FRows)
      std::printf("row\t%s\t%s\t%.17g\t%d\t%s\n", Key.first.c_str(), Key.second.c_str(), V.Value, V.Bytes ? 1 : 0,
                  V.Label.c_str());
    for (const std::string& E : FErrors) std::printf("error\t%s\n", E.c_str());
    std::fflush(stdout);
  }

  // What a child dumped; a line of anything else is the child's failure.
  void Read(const std::string& From, const std::string& Output) {
    std::size_t At = 0;
    while (At < Output.size()) {
      std::size_t End = Output.find('\n', At);
      if (End == std::string::npos) End = Output.size();
      const std::string Line = Output.substr(At, End - At);
      At = End + 1;
      std::vector<std::string> Fields;
      for (std::size_t F = 0;;) {
        const std::size_t Tab = Line.find('\t', F);
        Fields.push_back(Line.substr(F, Tab == std::string::npos ? std::string::npos : Tab - F));
        if (Tab == std::string::npos) break;
        F = Tab + 1;
      }
      if (Fields.size() == 6 && Fields[0] == "row")
        FRows[{Fields[1], Fields[2]}] = {std::strtod(Fields[3].c_str(), nullptr), Fields[4] == "1", Fields[5]};
      else if (Fields.size() >= 2 && Fields[0] == "error")
        FErrors.push_back(Line.substr(6));
      else if (!Line.empty())
        FErrors.push_back(From + ": " + Line);
    }
  }

  void Note(const std::string& Text) { FNotes.push_back(Text); }
  void Error(const std::string& Text) { FErrors.push_back(Text); }

  void Print() const {
    std::printf("| figure | platform | ours | peer | floor | ours/peer | ours/floor |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|\n");
    std::vector<TFigure> InOrder = Figures();
    std::stable_sort(InOrder.begin(), InOrder.end(), [](const TFigure& A, const TFigure& B) { return A.Key < B.Key; });
    for (const TFigure& F : InOrder)
      for (const char* On : {"offscreen", "xcb", "wayland"}) {
        const TValue* Ours = Find(On, F.Key + "/ours");
        const TValue* Peer = Find(On, F.Key + "/peer");
        const TValue* Floor = Find(On, F.Key + "/floor");
        // Where the floor ran in a row of its own, ours from that row.
        const TValue* BesideFloor = Find(On, F.Key + "/beside-floor");
        if (!Ours && !Peer && !Floor) continue;
        std::string Label = F.Label;
        if (Ours && !Ours->Label.empty()) Label += " (" + Ours->Label + ")";
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", Label.c_str(), On, Show(Ours).c_str(),
                    Show(Peer).c_str(), Show(Floor).c_str(), Ratio(Ours, Peer).c_str(), Ratio(BesideFloor ? BesideFloor : Ours, Floor).c_str());
      }
    for (const std::string& N : FNotes) std::printf("note: %s\n", N.c_str());
    for (const std::string& E : FErrors) std::printf("error: %s\n", E.c_str());
    std::fflush(stdout);
  }

  bool Failed() const { return !FErrors.empty(); }

  bool Has(const std::string& On, const std::string& Name) const { return Find(On, Name) != nullptr; }

  // Ours with the baseline build forced beside ours with the default one, offscreen.
  void PrintBaseline() const {
    std::vector<TFigure> InOrder = Figures();
    std::stable_sort(InOrder.begin(), InOrder.end(), [](const TFigure& A, const TFigure& B) { return A.Key < B.Key; });
    bool Header = false;
    for (const TFigure& F : InOrder) {
      const TValue* Default = Find("offscreen", F.Key + "/ours");
      const TValue* Baseline = Find("baseline", F.Key + "/ours");
      if (!Default || !Baseline) continue;
      if (!std::exchange(Header, true))
        std::printf("\n| figure | default build | baseline build | baseline/default |\n|---|---:|---:|---:|\n");
      std::printf("| %s | %s | %s | %s |\n", F.Label.c_str(), Show(Default).c_str(), Show(Baseline).c_str(),
                  Ratio(Baseline, Default).c_str());
    }
    std::fflush(stdout);
  }

 private:
  const TValue* Find(const std::string& On, const std::string& Name) const {
    const auto It = FRows.find({On, Name});
    return It == FRows.end() ? nullptr : &It->second;
  }

  static std::string Format(const char* Pattern, double Value, const char* Unit) {
    char Text[64];
    std::snprintf(Text, sizeof Text, Pattern, Value, Unit);
    return Text;
  }

  static std::string Show(const TValue* V) {
    if (!V) return "—";
    if (V->Bytes) return Format("%.1f %s", V->Value / (1024.0 * 1024.0), "MiB");
    const double S = V->Value;
    if (S >= 1e-1) return Format("%.0f %s", S * 1e3, "ms");
    if (S >= 1e-3) return Format("%.2f %s", S * 1e3, "ms");
    if (S >= 1e-6) return Format("%.1f %s", S * 1e6, "µs");
    return Format("%.0f %s", S * 1e9, "ns");
  }

  static std::string Ratio(const TValue* A, const TValue* B) {
    if (!A || !B || B->Value <= 0) return "—";
    return Format("%.2f%s", A->Value / B->Value, "");
  }

  std::map<std::pair<std::string, std::string>, TValue> FRows;
  std::vector<std::string> FErrors;
  std::vector<std::string> FNotes;
};

// Exit code of a child whose display server would not start.
constexpr int NoServer = 3;

// What a child that a signal ended returns: its number, negated.
constexpr int Killed = -1000;

// Runs this program again on a real platform with the same arguments; returns its exit code
// (-1 if it could not run, Killed - signal if a signal ended it) and what it printed.
int RunChild(const std::vector<std::string>& Arguments, std::string& Output) {
  std::vector<char*> Argv;
  for (const std::string& A : Arguments) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  int Pipe[2];
  if (pipe(Pipe) != 0) return -1;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  pid_t Child = 0;
  const int Failed = posix_spawn(&Child, "/proc/self/exe", &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  close(Pipe[1]);
  char Buffer[4096];
  for (ssize_t N; !Failed && (N = read(Pipe[0], Buffer, sizeof Buffer)) > 0;) Output.append(Buffer, std::size_t(N));
  close(Pipe[0]);
  int Status = 0;
  if (Failed || waitpid(Child, &Status, 0) != Child) return -1;
  if (WIFSIGNALED(Status)) return Killed - WTERMSIG(Status);
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

void Register() {
  RegisterClickBenchmarks();
  RegisterDragBenchmarks();
  RegisterQueuedBenchmarks();
  RegisterRenderBenchmarks();
  RegisterProcessBenchmarks();
  RegisterLatencyBenchmarks();
}

}  // namespace
}  // namespace bench

namespace {
// The offscreen platform's notices (no runtime directory, no size hints) would break up the table.
void DropNotices(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
  if (Type == QtCriticalMsg || Type == QtFatalMsg) qt_message_output(Type, Context, Message);
}
}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(DropNotices);
  std::vector<char*> Args;
  std::vector<std::string> Passed;  // for the children
  bool Listing = false, Baseline = false;
  for (int I = 0; I < argc; ++I) {
    if (std::strcmp(argv[I], "--smoke") == 0)
      bench::Smoke = true;
    else if (std::strcmp(argv[I], "--baseline") == 0)
      Baseline = true;
    else if (std::strncmp(argv[I], "--platform=", 11) == 0)
      bench::Platform = argv[I] + 11;
    else
      Args.push_back(argv[I]);
    if (I > 0 && std::strncmp(argv[I], "--platform=", 11) != 0) Passed.push_back(argv[I]);
    const std::string Arg = argv[I];
    if (Arg == "--benchmark_list_tests" || Arg == "--benchmark_list_tests=true" || Arg == "--benchmark_list_tests=1")
      Listing = true;
  }
  int Count = int(Args.size());
  Args.push_back(nullptr);
  bench::TTableReporter Reporter;

  if (bench::Platform != "offscreen") {
    // A child: a server of its own, the toolkit on it, the rows that paint, the rows dumped.
    TDisplayServer::TKind Kind;
    if (!TDisplayServer::KindOf(bench::Platform, Kind)) {
      std::printf("error\tno platform %s\n", bench::Platform.c_str());
      return 2;
    }
    // Large enough for the largest window a row opens; on X11 its screen kept in a file the
    // latency rows read.
    TDisplayServer Server(Kind, 4096, 4096, Kind == TDisplayServer::X11);
    if (!Server.Error().empty()) {
      std::printf("%s\n", Server.Error().c_str());
      return bench::NoServer;
    }
    Server.Export();
    bench::DisplayName = Server.Display();
    bench::ScreenFile = Server.ScreenFile();
    bench::ServerPid = Server.Pid();
    unsetenv("QT_SCALE_FACTOR");
    Application->Initialize();
    benchmark::Initialize(&Count, Args.data());
    bench::Register();
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    Reporter.Dump();
    Server.ExitWithToolkitUp(0);
  }

  bench::StartToolkit(BRISVANE_OFFSCREEN_CONFIG);
  if (Baseline) {
    // A child with the baseline forced: figures 1 and 4 offscreen, the rows dumped under "baseline".
    static char Filter[] = "--benchmark_filter=^(F1|F4[a-e])/paired/";
    Args.insert(Args.end() - 1, Filter);
    ++Count;
    benchmark::Initialize(&Count, Args.data());
    bench::Platform = "baseline";
    bench::Register();
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    Reporter.Dump();
    return 0;
  }
  benchmark::Initialize(&Count, Args.data());
  if (benchmark::ReportUnrecognizedArguments(Count, Args.data())) return 1;
  bench::Register();
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  // A listing stops here: the children hold the same rows (and xcb its window-memory row, F7c),
  // and a child that lists runs none, so it would only report errors.
  if (Listing) return 0;
  // The baseline build beside the default one, where this run measured those figures: at once,
  // while the machine is as busy as it was for them.
  bool Loops = false;
  for (const char* Key : {"F1", "F4a", "F4b", "F4c", "F4d", "F4e"}) Loops = Loops || Reporter.Has("offscreen", std::string(Key) + "/ours");
  if (Loops) {
    std::vector<std::string> Child{argv[0]};
    Child.insert(Child.end(), Passed.begin(), Passed.end());
    Child.push_back("--baseline");
    std::string Output;
    const char* Was = std::getenv("BRISVANE_KERNELS");
    const std::string Kept = Was ? Was : "";
    setenv("BRISVANE_KERNELS", "baseline", 1);
    const int Code = bench::RunChild(Child, Output);
    if (Was)
      setenv("BRISVANE_KERNELS", Kept.c_str(), 1);
    else
      unsetenv("BRISVANE_KERNELS");
    Reporter.Read("baseline", Output);
    if (Code != 0) Reporter.Error("baseline: the run ended with code " + std::to_string(Code));
  }
  // The real platforms: X11 is required, Wayland where weston can run.
  for (const char* On : {"xcb", "wayland"}) {
    std::vector<std::string> Child{argv[0]};
    Child.insert(Child.end(), Passed.begin(), Passed.end());
    Child.push_back(std::string("--platform=") + On);
    std::string Output;
    const int Code = bench::RunChild(Child, Output);
    if (Code == bench::NoServer && std::string(On) == "wayland") {
      Reporter.Note(std::string("wayland rows not run: ") + Output.substr(0, Output.find('\n')));
      continue;
    }
    Reporter.Read(On, Output);
    if (Code != 0) Reporter.Error(std::string(On) + ": the run ended with code " + std::to_string(Code));
  }
  Reporter.Print();
  Reporter.PrintBaseline();
  return Reporter.Failed() ? 1 : 0;
}
