// The figures the suite reports, in the order of its table, and the run's settings.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

// Rows are registered as "<figure>/<role>", role one of ours, peer, floor; the table shows them
// under the figure's label.
void Figure(const std::string& Key, const std::string& Label);
// Each row once, on small workloads: the suite as CI runs it, so that it cannot rot.
extern bool Smoke;
// Applies the run's settings to a row.
benchmark::internal::Benchmark* Row(benchmark::internal::Benchmark* B);

void RegisterClickBenchmarks();
void RegisterDragBenchmarks();
void RegisterRenderBenchmarks();
void RegisterProcessBenchmarks();

}  // namespace bench
