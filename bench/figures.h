// SPDX-License-Identifier: MIT
// The figures the suite reports, in the order of its table, and the run's settings.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <sys/types.h>
#include <string>

namespace bench {

// Rows are registered as "<figure>/<role>", role one of ours, peer, floor, or "<figure>/paired"
// for a row that runs them side by side; the table shows them under the figure's label.
void Figure(const std::string& Key, const std::string& Label);

// One iteration of one side's work; returns the seconds it counts (the rest is set-up).
using TStep = std::function<double()>;
template <class TWork>
double Timed(TWork&& Work) {
  const auto Start = std::chrono::steady_clock::now();
  Work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}
// Runs ours, the peer and the floor (those given) in turn within every iteration, the order
// swapped each time, so that a busy machine slows all of them alike; reports each one's mean.
void RunPaired(benchmark::State& State, const TStep& Ours, const TStep& Peer, const TStep& Floor = {});
// Each row once, on small workloads: the suite as CI runs it, so that it cannot rot.
extern bool Smoke;
// The platform this process paints on: offscreen, xcb or wayland.
extern std::string Platform;
inline bool Offscreen() { return Platform == "offscreen"; }
// On xcb, the suite's X server: its display, its process and its screen's file, for the rows
// that read the screen as the server draws it.
extern std::string DisplayName, ScreenFile;
extern pid_t ServerPid;
// Applies the run's settings to a row.
benchmark::internal::Benchmark* Row(benchmark::internal::Benchmark* B);

void RegisterClickBenchmarks();
void RegisterDragBenchmarks();
void RegisterQueuedBenchmarks();
void RegisterRenderBenchmarks();
void RegisterProcessBenchmarks();
void RegisterLatencyBenchmarks();

}  // namespace bench
