#include "support/displayserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

constexpr auto StartTimeout = std::chrono::seconds(20);

// Runs the program with its output into OutFd (or nowhere) and its errors nowhere; it dies with
// this process, so a crashed test or benchmark leaves no server behind.
pid_t Spawn(const std::vector<std::string>& Args, int OutFd, const std::vector<std::string>& Env = {}) {
  std::vector<char*> Argv;
  for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  const pid_t Parent = getpid();
  const pid_t Pid = fork();
  if (Pid != 0) return Pid;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != Parent) _exit(127);
  const int Null = open("/dev/null", O_RDWR);
  dup2(Null, STDIN_FILENO);
  dup2(OutFd >= 0 ? OutFd : Null, STDOUT_FILENO);
  dup2(Null, STDERR_FILENO);
  for (const std::string& E : Env) putenv(const_cast<char*>(E.c_str()));
  execvp(Argv[0], Argv.data());
  _exit(127);
}

bool Exited(pid_t Pid) {
  int Status = 0;
  return waitpid(Pid, &Status, WNOHANG) == Pid;
}

}  // namespace

bool TDisplayServer::KindOf(const std::string& Platform, TKind& Kind) {
  if (Platform == "xcb") Kind = X11;
  else if (Platform == "wayland") Kind = Wayland;
  else return false;
  return true;
}

TDisplayServer::TDisplayServer(TKind Kind, int Width, int Height) : FKind(Kind) {
  if (Kind == X11)
    StartX11(Width, Height);
  else
    StartWayland(Width, Height);
}

void TDisplayServer::StartX11(int Width, int Height) {
  int Pipe[2];
  if (pipe2(Pipe, O_CLOEXEC) != 0) {
    FError = "no pipe";
    return;
  }
  // The server writes the display number it chose to descriptor 1, which is the pipe.
  const std::string Screen = std::to_string(Width) + "x" + std::to_string(Height) + "x24";
  FPid = Spawn({"Xvfb", "-displayfd", "1", "-screen", "0", Screen, "-nolisten", "tcp", "-noreset"}, Pipe[1]);
  close(Pipe[1]);
  std::string Number;
  const auto Deadline = std::chrono::steady_clock::now() + StartTimeout;
  while (Number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < Deadline) {
    pollfd P{Pipe[0], POLLIN, 0};
    if (poll(&P, 1, 100) <= 0) continue;
    char Buffer[32];
    const ssize_t N = read(Pipe[0], Buffer, sizeof Buffer);
    if (N <= 0) break;
    Number.append(Buffer, std::size_t(N));
  }
  close(Pipe[0]);
  if (Number.find('\n') == std::string::npos) {
    FError = "Xvfb reported no display (is it installed?)";
    return;
  }
  Number.resize(Number.find('\n'));
  FDisplay = std::string(1, ':') + Number;
}

void TDisplayServer::StartWayland(int Width, int Height) {
  // A runtime directory must be private to its user.
  std::string Template = (std::filesystem::temp_directory_path() / "brisvane-weston-XXXXXX").string();
  if (!mkdtemp(Template.data())) {
    FError = "no runtime directory";
    return;
  }
  FRuntimeDir = Template;
  FDisplay = "brisvane-" + std::to_string(getpid());
  FPid = Spawn({"weston", "--backend=headless-backend.so", "--use-pixman", "--socket=" + FDisplay, "--no-config",
                "--idle-time=0", "--width=" + std::to_string(Width), "--height=" + std::to_string(Height)},
               -1, {"XDG_RUNTIME_DIR=" + FRuntimeDir});
  const std::filesystem::path Socket = std::filesystem::path(FRuntimeDir) / FDisplay;
  const auto Deadline = std::chrono::steady_clock::now() + StartTimeout;
  while (!std::filesystem::exists(Socket) && std::chrono::steady_clock::now() < Deadline && !Exited(FPid))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!std::filesystem::exists(Socket)) FError = "weston opened no socket (is it installed?)";
}

TDisplayServer::~TDisplayServer() {
  if (FPid > 0) {
    kill(FPid, SIGTERM);  // not SIGKILL: the servers remove their sockets and lock files on the way out
    int Status = 0;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(FPid, &Status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > Deadline) {
        kill(FPid, SIGKILL);
        waitpid(FPid, &Status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (!FRuntimeDir.empty()) {
    std::error_code Ignored;
    std::filesystem::remove_all(FRuntimeDir, Ignored);
  }
}

void TDisplayServer::ExitWithToolkitUp(int Code) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
  // Only the files go: the socket is no longer needed, and the server, which dies with this
  // process, finds them gone.
  if (!FRuntimeDir.empty()) {
    std::error_code Ignored;
    std::filesystem::remove_all(FRuntimeDir, Ignored);
  }
  std::fflush(nullptr);
  std::_Exit(Code);
}

void TDisplayServer::Export() const {
  // A desktop's own display, theme and style must not leak in; a scale factor is the caller's.
  for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE",
                           "QT_WAYLAND_DECORATION", "QT_WAYLAND_SHELL_INTEGRATION"})
    unsetenv(Name);
  if (FKind == X11) {
    setenv("DISPLAY", FDisplay.c_str(), 1);
  } else {
    setenv("XDG_RUNTIME_DIR", FRuntimeDir.c_str(), 1);
    setenv("WAYLAND_DISPLAY", FDisplay.c_str(), 1);
  }
  setenv("QT_QPA_PLATFORM", Platform(), 1);
}
