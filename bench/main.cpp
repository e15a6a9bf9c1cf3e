// Runs every figure and prints one table: figure, ours, peer, floor, ours/peer, ours/floor. Rows
// are timed by Google Benchmark; peers and floors run in the same process and run as ours, so
// the ratios hold on a busy machine. --smoke runs each row once on small workloads.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "figures.h"
#include "rig.h"

namespace bench {

bool Smoke = false;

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

class TTableReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context& C) override {
    std::fprintf(stderr, "%d cores at %.0f MHz; Google Benchmark %s\n", C.cpu_info.num_cpus,
                 C.cpu_info.cycles_per_second / 1e6, Smoke ? "(smoke run: each row once)" : "");
    return true;
  }

  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& R : Runs) {
      if (R.error_occurred) {
        FErrors.push_back(R.benchmark_name() + ": " + R.error_message);
        continue;
      }
      // With repetitions, the median stands for the row.
      const bool Single = R.run_type == Run::RT_Iteration && R.repetitions <= 1;
      if (!Single && R.aggregate_name != "median") continue;
      const std::string Name = R.run_name.function_name;
      if (Name.size() > 7 && Name.compare(Name.size() - 7, 7, "/paired") == 0) {
        const std::string Key = Name.substr(0, Name.size() - 7);
        for (const char* Side : {"ours", "peer", "floor"}) {
          const auto It = R.counters.find(Side);
          if (It != R.counters.end()) FRows[Key + "/" + Side] = {It->second.value, false, Side[0] == 'o' ? R.report_label : ""};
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
      FRows[R.run_name.function_name] = V;
    }
  }

  void Finalize() override {
    std::printf("| figure | ours | peer | floor | ours/peer | ours/floor |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    std::vector<TFigure> InOrder = Figures();
    std::stable_sort(InOrder.begin(), InOrder.end(), [](const TFigure& A, const TFigure& B) { return A.Key < B.Key; });
    for (const TFigure& F : InOrder) {
      const TValue* Ours = Find(F.Key + "/ours");
      const TValue* Peer = Find(F.Key + "/peer");
      const TValue* Floor = Find(F.Key + "/floor");
      std::string Label = F.Label;
      if (Ours && !Ours->Label.empty()) Label += " (" + Ours->Label + ")";
      std::printf("| %s | %s | %s | %s | %s | %s |\n", Label.c_str(), Show(Ours).c_str(), Show(Peer).c_str(),
                  Show(Floor).c_str(), Ratio(Ours, Peer).c_str(), Ratio(Ours, Floor).c_str());
    }
    for (const std::string& E : FErrors) std::printf("error: %s\n", E.c_str());
    std::fflush(stdout);
  }

  bool Failed() const { return !FErrors.empty(); }

 private:
  const TValue* Find(const std::string& Name) const {
    const auto It = FRows.find(Name);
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

  std::map<std::string, TValue> FRows;
  std::vector<std::string> FErrors;
};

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
  for (int I = 0; I < argc; ++I) {
    if (std::strcmp(argv[I], "--smoke") == 0)
      bench::Smoke = true;
    else
      Args.push_back(argv[I]);
  }
  int Count = int(Args.size());
  Args.push_back(nullptr);
  bench::StartToolkit(BRISVANE_OFFSCREEN_CONFIG);
  benchmark::Initialize(&Count, Args.data());
  if (benchmark::ReportUnrecognizedArguments(Count, Args.data())) return 1;
  bench::RegisterClickBenchmarks();
  bench::RegisterDragBenchmarks();
  bench::RegisterRenderBenchmarks();
  bench::RegisterProcessBenchmarks();
  bench::TTableReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return Reporter.Failed() ? 1 : 0;
}
