// SPDX-License-Identifier: MIT
// A display server of a test's or a benchmark's own, for the windows that must meet a real one:
// Xvfb on a display it picks itself (-displayfd), or a headless weston on a socket in a private
// runtime directory. Started before the toolkit and stopped, with anything it left, on destruction.
#pragma once

#include <sys/types.h>

#include <string>

class TDisplayServer {
 public:
  enum TKind { X11, Wayland };
  // The platform a process names in QT_QPA_PLATFORM; a kind or nothing.
  static bool KindOf(const std::string& Platform, TKind& Kind);

  // With PolledScreen, Xvfb keeps its screen in a file (-fbdir) that a process may map and read
  // as the server draws: see support/screenprobe.h.
  TDisplayServer(TKind Kind, int Width, int Height, bool PolledScreen = false);
  ~TDisplayServer();
  TDisplayServer(const TDisplayServer&) = delete;
  TDisplayServer& operator=(const TDisplayServer&) = delete;

  // Empty once the server is up; otherwise why it is not.
  const std::string& Error() const { return FError; }
  // Points this process's toolkit at the server (and away from any desktop it runs in), to be
  // called before the application object is made; children inherit it.
  void Export() const;
  const char* Platform() const { return FKind == X11 ? "xcb" : "wayland"; }
  // The X display (:N) or the Wayland socket's name.
  const std::string& Display() const { return FDisplay; }
  // The screen's file, an XWD image, where PolledScreen asked for one; empty otherwise.
  const std::string& ScreenFile() const { return FScreenFile; }
  // A private runtime directory for the server's clients, removed with the server.
  const std::string& RuntimeDir() const { return FRuntimeDir; }
  pid_t Pid() const { return FPid; }
  // Ends the process with the toolkit still up. Taking the toolkit down leaves its Wayland
  // platform's protocol objects behind as leaks, and stopping the server first makes it end the
  // process on the lost connection; so the leak check runs now, while all it holds is reachable,
  // and the server follows this process out.
  [[noreturn]] void ExitWithToolkitUp(int Code);

 private:
  void StartX11(int Width, int Height, bool PolledScreen);
  void StartWayland(int Width, int Height);
  TKind FKind;
  pid_t FPid = -1;
  std::string FError;
  std::string FDisplay;     // :N, or the Wayland socket's name
  std::string FRuntimeDir;
  std::string FScreenDir, FScreenFile;  // X11 with a polled screen only
};
