// SPDX-License-Identifier: MIT
#include "support/displayserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// Whether the compositor at Socket takes clients and offers them an output and windows: its
// socket file appears before it listens and before its outputs exist. Asked in the protocol's own
// words: the registry's globals up to the answer of a sync.
bool WaylandReady(const std::string& Socket) {
  const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Fd < 0) return false;
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  if (Socket.size() >= sizeof Address.sun_path) {
    close(Fd);
    return false;
  }
  std::memcpy(Address.sun_path, Socket.c_str(), Socket.size() + 1);
  // wl_display.get_registry (new id 2), then wl_display.sync (new id 3).
  const std::uint32_t Ask[] = {1, 12u << 16 | 1, 2, 1, 12u << 16 | 0, 3};
  bool Output = false, Shell = false, Answered = false;
  if (connect(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0 &&
      write(Fd, Ask, sizeof Ask) == ssize_t(sizeof Ask)) {
    std::string In;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!Answered && std::chrono::steady_clock::now() < Deadline) {
      pollfd P{Fd, POLLIN, 0};
      if (poll(&P, 1, 50) <= 0) continue;
      char Buffer[4096];
      const ssize_t N = read(Fd, Buffer, sizeof Buffer);
      if (N <= 0) break;
      In.append(Buffer, std::size_t(N));
      // Each message: object, size << 16 | opcode, then its arguments.
      while (In.size() >= 8) {
        std::uint32_t Head[2];
        std::memcpy(Head, In.data(), 8);
        const std::size_t Size = Head[1] >> 16;
        if (Size < 8 || In.size() < Size) break;
        if (Head[0] == 2 && (Head[1] & 0xFFFF) == 0 && Size >= 16) {  // wl_registry.global
          std::uint32_t Length;
          std::memcpy(&Length, In.data() + 12, 4);
          const std::string Interface = In.substr(16, Length > 0 && 16 + Length <= Size ? Length - 1 : 0);
          Output = Output || Interface == "wl_output";
          Shell = Shell || Interface == "xdg_wm_base";
        }
        if (Head[0] == 3) Answered = true;  // wl_callback.done
        In.erase(0, Size);
      }
    }
  }
  close(Fd);
  return Answered && Output && Shell;
}

}  // namespace

bool TDisplayServer::KindOf(const std::string& Platform, TKind& Kind) {
  if (Platform == "xcb") Kind = X11;
  else if (Platform == "wayland") Kind = Wayland;
  else return false;
  return true;
}

TDisplayServer::TDisplayServer(TKind Kind, int Width, int Height, bool PolledScreen) : FKind(Kind) {
  if (Kind == X11)
    StartX11(Width, Height, PolledScreen);
  else
    StartWayland(Width, Height);
}

void TDisplayServer::StartX11(int Width, int Height, bool PolledScreen) {
  // The toolkit's runtime directory, which it would otherwise make in the system's temporary
  // directory and leave there.
  std::string Runtime = (std::filesystem::temp_directory_path() / "brisvane-runtime-XXXXXX").string();
  if (!mkdtemp(Runtime.data())) {
    FError = "no runtime directory";
    return;
  }
  FRuntimeDir = Runtime;
  std::vector<std::string> Args{"Xvfb", "-displayfd", "1", "-screen", "0",
                                std::to_string(Width) + "x" + std::to_string(Height) + "x24",
                                "-nolisten", "tcp", "-noreset"};
  if (PolledScreen) {
    // In memory, not on a disk that would write the screen back as it changes.
    const std::filesystem::path Shm("/dev/shm");
    std::error_code Ignored;
    std::string Template =
        ((std::filesystem::is_directory(Shm, Ignored) ? Shm : std::filesystem::temp_directory_path()) /
         "brisvane-screen-XXXXXX")
            .string();
    if (!mkdtemp(Template.data())) {
      FError = "no directory for the screen's file";
      return;
    }
    FScreenDir = Template;
    FScreenFile = FScreenDir + "/Xvfb_screen0";
    // No pointer drawn into the screen: it would change the very pixels a poll waits on.
    Args.insert(Args.end(), {"-fbdir", FScreenDir, "-nocursor"});
  }
  int Pipe[2];
  if (pipe2(Pipe, O_CLOEXEC) != 0) {
    FError = "no pipe";
    return;
  }
  // The server writes the display number it chose to descriptor 1, which is the pipe.
  FPid = Spawn(Args, Pipe[1]);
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
  const std::string Socket = (std::filesystem::path(FRuntimeDir) / FDisplay).string();
  const auto Deadline = std::chrono::steady_clock::now() + StartTimeout;
  bool Ready = false;
  while (!(Ready = WaylandReady(Socket)) && std::chrono::steady_clock::now() < Deadline && !Exited(FPid))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!Ready) FError = "weston did not come up (is it installed?)";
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
  for (const std::string* Dir : {&FRuntimeDir, &FScreenDir})
    if (!Dir->empty()) {
      std::error_code Ignored;
      std::filesystem::remove_all(*Dir, Ignored);
    }
}

void TDisplayServer::ExitWithToolkitUp(int Code) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
  // Only the files go: the socket is no longer needed, and the server, which dies with this
  // process, finds them gone (a mapped screen file lives on until it is unmapped).
  for (const std::string* Dir : {&FRuntimeDir, &FScreenDir})
    if (!Dir->empty()) {
      std::error_code Ignored;
      std::filesystem::remove_all(*Dir, Ignored);
    }
  std::fflush(nullptr);
  std::_Exit(Code);
}

void TDisplayServer::Export() const {
  // A desktop's own display, theme and style must not leak in; a scale factor is the caller's.
  for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE",
                           "QT_WAYLAND_DECORATION", "QT_WAYLAND_SHELL_INTEGRATION"})
    unsetenv(Name);
  setenv("XDG_RUNTIME_DIR", FRuntimeDir.c_str(), 1);
  if (FKind == X11) {
    setenv("DISPLAY", FDisplay.c_str(), 1);
  } else {
    setenv("WAYLAND_DISPLAY", FDisplay.c_str(), 1);
    // A compositor slowed down by a busy machine answers frames late, and after 100 ms the
    // toolkit takes the window for hidden and stops painting it.
    setenv("QT_WAYLAND_FRAME_CALLBACK_TIMEOUT", "60000", 1);
  }
  setenv("QT_QPA_PLATFORM", Platform(), 1);
}
