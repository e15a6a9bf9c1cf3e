// SPDX-License-Identifier: MIT
// Input to pixel in real windows: an Xvfb screen read straight from the file the server draws
// into (a display server started with PolledScreen), pointer input sent through XTEST, and the
// time from each sent event to the first poll that sees its dab on the screen.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

namespace screenprobe {

struct TSpot {
  int X = 0, Y = 0;  // on the root window
};

// The server's screen, mapped: an XWD image whose pixel data the server writes as it draws.
class TScreen {
 public:
  explicit TScreen(const std::string& File);
  ~TScreen();
  TScreen(const TScreen&) = delete;
  TScreen& operator=(const TScreen&) = delete;

  // Empty once the file is mapped and understood; otherwise why not.
  const std::string& Error() const { return FError; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // 0xRRGGBB as the server holds it now.
  std::uint32_t Pixel(int X, int Y) const {
    return FPixels[std::size_t(Y) * FStride + std::size_t(X)] & 0xFFFFFF;
  }
  // The pixels of a rectangle, row by row, 0xRRGGBB.
  std::vector<std::uint32_t> Area(int X, int Y, int Width, int Height) const;

 private:
  std::string FError;
  void* FMap = nullptr;
  std::size_t FSize = 0;
  const volatile std::uint32_t* FPixels = nullptr;
  std::size_t FStride = 0;  // pixels a row
  int FWidth = 0, FHeight = 0;
};

// Pointer input through XTEST, each request flushed as it is made.
class TPointer {
 public:
  explicit TPointer(const std::string& Display);
  ~TPointer();
  TPointer(const TPointer&) = delete;
  TPointer& operator=(const TPointer&) = delete;
  bool Ok() const { return FX != nullptr; }
  void MoveTo(TSpot At);
  void Button(bool Down);
  // Waits until the server has carried out everything sent so far.
  void Sync();
  _XDisplay* Connection() const { return FX; }

 private:
  _XDisplay* FX = nullptr;
};

// The top-level window a process has mapped (by its _NET_WM_PID), or 0. Top-levels only: there
// is no window manager to reparent them.
unsigned long WindowOf(_XDisplay* X, pid_t Pid);
// Moves a top-level window to At on the root; true once the server reports it there.
bool PlaceWindow(_XDisplay* X, unsigned long Window, TSpot At);

// The CPUs this process may run on.
std::vector<int> AllowedCpus();
// Binds every thread of the process (and those it starts later) to one CPU.
void PinProcess(pid_t Pid, int Cpu);
// Lets every thread of the process run on all the CPUs this process may use.
void UnpinProcess(pid_t Pid);
void PinSelf(int Cpu);
// What the process's threads have run, all together, in seconds.
double CpuSeconds(pid_t Pid);

// Seconds from the flush of each motion to the first poll that sees pixels of the 3 x 3 around
// its point change on the screen; negative where none showed within Timeout of the last send.
// Motion K goes out Interval after motion K - 1 (at once for 0), whether or not its dab has
// shown, so slow ones overlap as under a real hand.
// PollGap, where not 0, is a pause between polls, for a machine with few CPUs to spare.
std::vector<double> TimeMotions(const TScreen& Screen, TPointer& Pointer, const std::vector<TSpot>& Path,
                                double Interval, double Timeout, double PollGap = 0);
// The same for a button press at the pointer's place, At.
double TimePress(const TScreen& Screen, TPointer& Pointer, TSpot At, double Timeout);
// Polls until the 3 x 3 around At differs from what it was when the poll began; seconds, or
// negative after Timeout.
double AwaitChangeAt(const TScreen& Screen, TSpot At, double Timeout);

// The median and a high quantile (0.95) of the values; negative values (never shown) count as
// larger than all others.
double Quantile(std::vector<double> Values, double Q);

}  // namespace screenprobe
