// SPDX-License-Identifier: MIT
// Start-up to the first frame and peak resident size, each in a fresh process: the program's
// probe and a bare Qt window of the same size with a label, spawned from here on this process's
// platform (start-up on every platform, memory offscreen and on xcb).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "figures.h"
#include "rig.h"

extern char** environ;

namespace bench {
namespace {

std::string Beside(const char* Name) { return (QCoreApplication::applicationDirPath() + '/' + Name).toStdString(); }

// Runs the executable to its exit and returns what it printed: its peak resident size.
std::size_t Spawn(const std::string& Path, const std::vector<std::string>& Arguments) {
  std::vector<char*> Argv{const_cast<char*>(Path.c_str())};
  for (const std::string& A : Arguments) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  int Pipe[2];
  if (pipe(Pipe) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t Child = 0;
  const int Failed = posix_spawn(&Child, Path.c_str(), &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  close(Pipe[1]);
  std::string Out;
  char Buffer[256];
  for (ssize_t N; !Failed && (N = read(Pipe[0], Buffer, sizeof Buffer)) > 0;) Out.append(Buffer, std::size_t(N));
  close(Pipe[0]);
  int Status = 0;
  if (Failed || waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
    throw std::runtime_error(Path + " failed");
  return std::strtoull(Out.c_str(), nullptr, 10);
}

std::vector<std::string> WindowSize() {
  TProgram Program;
  QWidget* Window = Program.View()->window();
  return {std::to_string(Window->width()), std::to_string(Window->height())};
}

// Memory rows: one process, its peak resident size as the row's value.
void Peak(benchmark::State& State, const std::string& Path, const std::vector<std::string>& Arguments) {
  std::size_t Bytes = 0;
  try {
    for (auto _ : State) Bytes = Spawn(Path, Arguments);
  } catch (const std::exception& E) {
    State.SkipWithError(E.what());
    return;
  }
  State.counters["bytes"] = double(Bytes);
}

// The memory bound for a window: the bare window's peak plus twice the image's bytes (the image,
// and what the zoomed-out view and undo keep beside it).
void Bound(benchmark::State& State, const std::string& PeerProbe) {
  std::size_t Bytes = 0;
  try {
    for (auto _ : State) Bytes = Spawn(PeerProbe, {"4000", "4000"}) + 2 * ImageBytes;
  } catch (const std::exception& E) {
    State.SkipWithError(E.what());
    return;
  }
  State.counters["bytes"] = double(Bytes);
}

// Spawn to exit, ours and the peer in turn.
void StartUp(benchmark::State& State) {
  const std::string Ours = Beside("brisvane_probe"), Peer = Beside("brisvane_peer_probe");
  const std::vector<std::string> Size = WindowSize();
  try {
    RunPaired(State, [&] { return Timed([&] { Spawn(Ours, {}); }); },
              [&] { return Timed([&] { Spawn(Peer, Size); }); });
  } catch (const std::exception& E) {
    State.SkipWithError(E.what());
  }
}

}  // namespace

void RegisterProcessBenchmarks() {
  using benchmark::RegisterBenchmark;
  const std::string Probe = Beside("brisvane_probe"), PeerProbe = Beside("brisvane_peer_probe");
  Figure("F5", "5 start-up to first frame");
  Figure("F7a", "7 peak RSS after start-up");
  Figure("F7b", Smoke ? "7 peak RSS after 20 strokes + 2 circles" : "7 peak RSS after 1,000 strokes + 100 circles");
  Figure("F7c", "7 peak RSS, 4000 x 4000 window, after a drag (floor: the bound, peer + 2 x image)");
  if (Platform == "xcb") {
    // Where the window's backing store is shared with the X server, a second full-window image
    // beside it would show here.
    RegisterBenchmark("F7c/ours", Peak, Probe, std::vector<std::string>{"window", "4000", "4000", "work", "1", "0"})
        ->Iterations(1)
        ->UseRealTime();
    RegisterBenchmark("F7c/peer", Peak, PeerProbe, std::vector<std::string>{"4000", "4000"})->Iterations(1)->UseRealTime();
    RegisterBenchmark("F7c/floor", Bound, PeerProbe)->Iterations(1)->UseRealTime();
  }
  // A spawn takes tens of milliseconds: a longer run gets enough of them.
  auto* Start = Row(RegisterBenchmark("F5/paired", StartUp));
  if (!Smoke) Start->MinTime(2.0);
  if (!Offscreen()) return;
  // Memory rows show bytes, not time.
  RegisterBenchmark("F7a/ours", Peak, Probe, std::vector<std::string>{})->Iterations(1)->UseRealTime();
  RegisterBenchmark("F7a/peer", Peak, PeerProbe, WindowSize())->Iterations(1)->UseRealTime();
  RegisterBenchmark("F7b/ours", Peak, Probe,
                    std::vector<std::string>{"work", Smoke ? "20" : "1000", Smoke ? "2" : "100"})
      ->Iterations(1)
      ->UseRealTime();
  RegisterBenchmark("F7b/peer", Peak, PeerProbe, WindowSize())->Iterations(1)->UseRealTime();
}

}  // namespace bench
