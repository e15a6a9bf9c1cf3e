// Runs every benchmark and puts each measured operation beside its peer and its floor: rows named
// Group/ours, Group/peer, Group/floor (and any other Group/role) are held until the group is
// done, then each gets vs_peer = peer time / its time (how many times cheaper than the peer) and
// vs_floor = its time / floor time (how many times the least work it costs).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {
void RegisterStrokeBenchmarks();
void RegisterUndoBenchmarks();
void RegisterRenderBenchmarks();
}  // namespace bench

namespace {

class TRatioReporter : public benchmark::BenchmarkReporter {
 public:
  explicit TRatioReporter(benchmark::BenchmarkReporter* Inner) : FInner(Inner) {}

  bool ReportContext(const Context& C) override {
    FInner->SetOutputStream(&GetOutputStream());
    FInner->SetErrorStream(&GetErrorStream());
    return FInner->ReportContext(C);
  }

  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& R : Runs) {
      const std::string Group = Split(R).first;
      if (Group != FGroup) Flush();
      FGroup = Group;
      FHeld.push_back(R);
    }
  }

  void Finalize() override {
    Flush();
    FInner->Finalize();
  }

 private:
  static std::pair<std::string, std::string> Split(const Run& R) {
    const std::string& Name = R.run_name.function_name;
    const auto Slash = Name.rfind('/');
    if (Slash == std::string::npos) return {Name, ""};
    return {Name.substr(0, Slash), Name.substr(Slash + 1)};
  }

  // Seconds per iteration; aggregates hold the statistic of the accumulated time.
  static double Seconds(const Run& R) {
    return R.real_accumulated_time / double(std::max<std::int64_t>(1, R.iterations));
  }

  static bool Comparable(const Run& R) {
    return !R.error_occurred &&
           (R.run_type == Run::RT_Iteration || R.aggregate_name == "mean" || R.aggregate_name == "median");
  }

  void Flush() {
    // Matched by repetition and aggregate, so a mean is compared with a mean.
    using TKey = std::pair<std::int64_t, std::string>;
    std::map<TKey, double> Peer, Floor;
    for (const Run& R : FHeld) {
      if (!Comparable(R)) continue;
      const std::string Role = Split(R).second;
      const TKey Key{R.repetition_index, R.aggregate_name};
      if (Role == "peer") Peer[Key] = Seconds(R);
      if (Role == "floor") Floor[Key] = Seconds(R);
    }
    for (Run& R : FHeld) {
      if (!Comparable(R)) continue;
      const TKey Key{R.repetition_index, R.aggregate_name};
      const double Own = Seconds(R);
      if (Peer.count(Key) && Own > 0) R.counters["vs_peer"] = Peer[Key] / Own;
      if (Floor.count(Key) && Floor[Key] > 0) R.counters["vs_floor"] = Own / Floor[Key];
    }
    if (!FHeld.empty()) FInner->ReportRuns(FHeld);
    FHeld.clear();
  }

  benchmark::BenchmarkReporter* FInner;
  std::string FGroup;
  std::vector<Run> FHeld;
};

}  // namespace

int main(int argc, char** argv) {
  // Rendering needs a QApplication, never a display. Ours, on the stack, so that it goes before
  // the toolkit's own statics do; it gets only the program name, the flags are the benchmark's.
  qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  int QtArgc = 1;
  char* QtArgv[] = {argv[0], nullptr};
  QApplication App(QtArgc, QtArgv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RegisterStrokeBenchmarks();
  bench::RegisterUndoBenchmarks();
  bench::RegisterRenderBenchmarks();
  TRatioReporter Reporter(benchmark::CreateDefaultDisplayReporter());
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
