// SPDX-License-Identifier: MIT
#include "support/screenprobe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <thread>

namespace screenprobe {
namespace {

using TClock = std::chrono::steady_clock;

// Reads the steady clock, so setting the system's wall time during a run cannot stretch or cut
// short a timeout.
double Since(TClock::time_point Start) { return std::chrono::duration<double>(TClock::now() - Start).count(); }

// The XWD file header: 25 CARD32 fields, most significant byte first as the format has them.
enum THeaderField {
  // The values are word positions in the header array H. hfFields is their count, so hfFields * 4
  // = 100 bytes is the least a file must hold.
  hfHeaderSize = 0,
  hfVersion = 1,
  hfDepth = 3,
  hfWidth = 4,
  hfHeight = 5,
  hfBitsPerPixel = 11,
  hfBytesPerLine = 12,
  hfColours = 19,
  hfFields = 25
};
constexpr std::uint32_t XwdVersion = 7;
constexpr std::size_t XwdColourBytes = 12;  // pixel CARD32, red, green, blue CARD16, flags, pad

std::uint32_t Swapped(std::uint32_t V) { return __builtin_bswap32(V); }

// The 3 x 3 around a point as it is now.
std::array<std::uint32_t, 9> Around(const TScreen& Screen, TSpot At) {
  // Points off the screen read as 0 in each snapshot, so they never count as a change. At (0, 0)
  // five of the nine entries are such zeros and four are real pixels.
  std::array<std::uint32_t, 9> Now{};
  int I = 0;
  for (int Y = At.Y - 1; Y <= At.Y + 1; ++Y)
    for (int X = At.X - 1; X <= At.X + 1; ++X)
      Now[std::size_t(I++)] = X >= 0 && Y >= 0 && X < Screen.Width() && Y < Screen.Height() ? Screen.Pixel(X, Y) : 0;
  return Now;
}

}  // namespace

TScreen::TScreen(const std::string& File) {
  const int Fd = open(File.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) {
    FError = "cannot open " + File;
    return;
  }
  struct stat Info {};
  // The size is checked before mapping because the header copy below reads 100 bytes without
  // looking at FSize again.
  if (fstat(Fd, &Info) != 0 || std::size_t(Info.st_size) < hfFields * 4) {
    close(Fd);
    FError = File + " is no screen";
    return;
  }
  FSize = std::size_t(Info.st_size);
  FMap = mmap(nullptr, FSize, PROT_READ, MAP_SHARED, Fd, 0);
  // A mapping outlives its descriptor, so the file need not stay open for the pixels to be read.
  close(Fd);
  if (FMap == MAP_FAILED) {
    // MAP_FAILED is not null. Without this reset the destructor would try to unmap it.
    FMap = nullptr;
    FError = "cannot map " + File;
    return;
  }
  std::uint32_t H[hfFields];
  std::memcpy(H, FMap, sizeof H);
  // The server writes the header in the format's byte order; take either.
  if (H[hfVersion] != XwdVersion)
    for (std::uint32_t& F : H) F = Swapped(F);
  if (H[hfVersion] != XwdVersion || H[hfBitsPerPixel] != 32 || H[hfDepth] != 24) {
    FError = File + ": not a 24-bit screen of 32-bit pixels";
    return;
  }
  // The pixels follow the header and the colour table. A header of 104 bytes with 256 colours puts
  // them at 104 + 256 * 12 = 3176.
  const std::size_t Offset = std::size_t(H[hfHeaderSize]) + std::size_t(H[hfColours]) * XwdColourBytes;
  FWidth = int(H[hfWidth]);
  FHeight = int(H[hfHeight]);
  FStride = H[hfBytesPerLine] / 4;
  // The offset must be a multiple of 4 because the pixels are read as whole 32-bit words. A row
  // may be longer than the width, hence FStride in all indexing.
  if (Offset % 4 != 0 || FStride < std::size_t(FWidth) || Offset + FStride * 4 * std::size_t(FHeight) > FSize) {
    FError = File + ": the pixels do not fit the file";
    return;
  }
  // Volatile makes each Pixel call read memory again, which a polling loop needs while the server
  // draws into the same pages. FPixels is set only here, so after any error it stays null and
  // Pixel must not be called.
  FPixels = reinterpret_cast<const volatile std::uint32_t*>(static_cast<const char*>(FMap) + Offset);
}

TScreen::~TScreen() {
  if (FMap) munmap(FMap, FSize);
}

// The result has Width * Height entries even where the rectangle leaves the screen: those pixels
// are 0. A width or height of zero or less gives an empty vector.
std::vector<std::uint32_t> TScreen::Area(int X, int Y, int Width, int Height) const {
  std::vector<std::uint32_t> Out;
  Out.reserve(std::size_t(std::max(0, Width)) * std::size_t(std::max(0, Height)));
  for (int R = Y; R < Y + Height; ++R)
    for (int C = X; C < X + Width; ++C)
      Out.push_back(C >= 0 && R >= 0 && C < FWidth && R < FHeight ? Pixel(C, R) : 0);
  return Out;
}

TPointer::TPointer(const std::string& Display) {
  FX = XOpenDisplay(Display.c_str());
  int Event = 0, Error = 0, Major = 0, Minor = 0;
  // A server without XTEST counts as no connection. The other methods hand FX to Xlib unchecked,
  // so callers must ask Ok() first.
  if (FX && !XTestQueryExtension(FX, &Event, &Error, &Major, &Minor)) {
    XCloseDisplay(FX);
    FX = nullptr;
  }
}

TPointer::~TPointer() {
  if (FX) XCloseDisplay(FX);
}

void TPointer::MoveTo(TSpot At) {
  // The last argument is a delay, and CurrentTime is 0: the server is to act at once. XFlush sends
  // the request but does not wait for it to be carried out.
  XTestFakeMotionEvent(FX, 0, At.X, At.Y, CurrentTime);
  XFlush(FX);
}

void TPointer::Button(bool Down) {
  XTestFakeButtonEvent(FX, 1, Down ? True : False, CurrentTime);
  XFlush(FX);
}

void TPointer::Sync() { XSync(FX, False); }

unsigned long WindowOf(Display* X, pid_t Pid) {
  const Atom PidAtom = XInternAtom(X, "_NET_WM_PID", False);
  Window Root = 0, Parent = 0, *Children = nullptr;
  unsigned int Count = 0;
  unsigned long Found = 0;
  // The children come in stacking order from the bottom up, so of several matching windows the
  // lowest is returned.
  if (!XQueryTree(X, DefaultRootWindow(X), &Root, &Parent, &Children, &Count)) return 0;
  for (unsigned int I = 0; I < Count && !Found; ++I) {
    XWindowAttributes Attributes;
    if (!XGetWindowAttributes(X, Children[I], &Attributes) || Attributes.map_state != IsViewable) continue;
    Atom Type = 0;
    int Format = 0;
    unsigned long Items = 0, After = 0;
    unsigned char* Data = nullptr;
    // Xlib hands back format 32 items as unsigned longs, even where those are 64 bits wide, hence
    // the cast before comparing with Pid.
    if (XGetWindowProperty(X, Children[I], PidAtom, 0, 1, False, XA_CARDINAL, &Type, &Format, &Items, &After, &Data) ==
            Success &&
        Data && Format == 32 && Items == 1 && pid_t(*reinterpret_cast<unsigned long*>(Data)) == Pid)
      Found = Children[I];
    // Data may be set although the property did not match, so it is freed on either outcome.
    if (Data) XFree(Data);
  }
  if (Children) XFree(Children);
  return Found;
}

bool PlaceWindow(Display* X, unsigned long Window, TSpot At) {
  XMoveWindow(X, Window, At.X, At.Y);
  XRaiseWindow(X, Window);
  // The move is only queued until this round trip. It makes the server handle the request before
  // its position is asked for.
  XSync(X, False);
  XWindowAttributes Attributes;
  return XGetWindowAttributes(X, Window, &Attributes) && Attributes.x == At.X && Attributes.y == At.Y;
}

std::vector<int> AllowedCpus() {
  cpu_set_t Set;
  CPU_ZERO(&Set);
  std::vector<int> Cpus;
  if (sched_getaffinity(0, sizeof Set, &Set) != 0) return Cpus;
  for (int C = 0; C < CPU_SETSIZE; ++C)
    if (CPU_ISSET(C, &Set)) Cpus.push_back(C);
  return Cpus;
}

namespace {
void SetAffinity(pid_t Pid, const cpu_set_t& Set) {
  const std::string Tasks = "/proc/" + std::to_string(Pid) + "/task";
  if (DIR* D = opendir(Tasks.c_str())) {
    // The kernel sets affinity per thread, so each entry under task gets the mask. Threads started
    // later inherit it from the thread that creates them.
    while (dirent* E = readdir(D))
      if (E->d_name[0] != '.') sched_setaffinity(pid_t(std::atoi(E->d_name)), sizeof Set, &Set);
    closedir(D);
  }
}
}  // namespace

void PinProcess(pid_t Pid, int Cpu) {
  cpu_set_t Set;
  CPU_ZERO(&Set);
  CPU_SET(Cpu, &Set);
  SetAffinity(Pid, Set);
}

void UnpinProcess(pid_t Pid) {
  cpu_set_t Set;
  CPU_ZERO(&Set);
  // AllowedCpus asks about the calling thread, so the mask follows the caller's own binding: after
  // PinSelf(2) it would hold CPU 2 alone.
  for (const int C : AllowedCpus()) CPU_SET(C, &Set);
  SetAffinity(Pid, Set);
}

void PinSelf(int Cpu) { PinProcess(getpid(), Cpu); }

double CpuSeconds(pid_t Pid) {
  // schedstat's first field is the thread's time on a CPU in nanoseconds, where stat's utime and
  // stime count whole clock ticks.
  double Seconds = 0;
  const std::string Tasks = "/proc/" + std::to_string(Pid) + "/task";
  if (DIR* D = opendir(Tasks.c_str())) {
    while (dirent* E = readdir(D)) {
      if (E->d_name[0] == '.') continue;
      std::ifstream In(Tasks + "/" + E->d_name + "/schedstat");
      double Ns = 0;
      // A thread that ends between the listing and this read yields no number and adds nothing.
      // 2500000 ns adds 0.0025 s.
      if (In >> Ns) Seconds += Ns * 1e-9;
    }
    closedir(D);
  }
  return Seconds;
}

std::vector<double> TimeMotions(const TScreen& Screen, TPointer& Pointer, const std::vector<TSpot>& Path,
                                double Interval, double Timeout, double PollGap) {
  const std::size_t N = Path.size();
  std::vector<double> Shown(N, -1);
  std::vector<std::array<std::uint32_t, 9>> Before(N);
  std::vector<TClock::time_point> Sent(N);
  const TClock::time_point Start = TClock::now();
  // Next is the motion to send next, Waiting counts those sent but not yet seen, and all before
  // Oldest have been seen, so polling can start there.
  std::size_t Next = 0, Waiting = 0, Oldest = 0;
  TClock::time_point Last = Start;
  for (;;) {
    const TClock::time_point Now = TClock::now();
    // Due times count from Start, not from the previous send, so delays do not add up: at an
    // interval of 0.008 s motion 3 is due at 0.024 s. Each turn sends at most one, so late motions
    // catch up with a poll between them.
    if (Next < N && (Next == 0 || Interval <= 0 ||
                     Now >= Start + std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(Interval * double(Next))))) {
      // The snapshot must precede the send, or a quick dab would already be in it and never show
      // as a change.
      Before[Next] = Around(Screen, Path[Next]);
      Pointer.MoveTo(Path[Next]);
      Sent[Next] = Last = TClock::now();
      ++Next;
      ++Waiting;
    }
    for (std::size_t K = Oldest; K < Next; ++K) {
      if (Shown[K] >= 0 || Around(Screen, Path[K]) == Before[K]) continue;
      // The clock is read afresh because Now was taken before this turn's send and could lie
      // before Sent[K].
      Shown[K] = std::chrono::duration<double>(TClock::now() - Sent[K]).count();
      --Waiting;
    }
    while (Oldest < Next && Shown[Oldest] >= 0) ++Oldest;
    // The timeout runs from the last send, so earlier motions get longer to show. Those still
    // unseen keep their -1, and an empty path ends here on the first turn.
    if (Next == N && (Waiting == 0 || Since(Last) > Timeout)) break;
    if (PollGap > 0) std::this_thread::sleep_for(std::chrono::duration<double>(PollGap));
  }
  return Shown;
}

// The button is left down; releasing it is up to the caller. The loop polls without a pause,
// keeping one CPU busy until the change or the timeout.
double TimePress(const TScreen& Screen, TPointer& Pointer, TSpot At, double Timeout) {
  const std::array<std::uint32_t, 9> Before = Around(Screen, At);
  Pointer.Button(true);
  const TClock::time_point Sent = TClock::now();
  while (Since(Sent) < Timeout)
    if (Around(Screen, At) != Before) return Since(Sent);
  return -1;
}

double AwaitChangeAt(const TScreen& Screen, TSpot At, double Timeout) {
  // Whatever was drawn before this snapshot is part of the starting state and is not reported.
  const std::array<std::uint32_t, 9> Before = Around(Screen, At);
  const TClock::time_point Start = TClock::now();
  while (Since(Start) < Timeout)
    if (Around(Screen, At) != Before) return Since(Start);
  return -1;
}

double Quantile(std::vector<double> Values, double Q) {
  if (Values.empty()) return std::numeric_limits<double>::quiet_NaN();
  for (double& V : Values)
    if (V < 0) V = std::numeric_limits<double>::infinity();
  std::sort(Values.begin(), Values.end());
  // The nearest rank.
  const std::size_t Rank = std::size_t(std::ceil(Q * double(Values.size())));
  // Ranks count from 1 and indexes from 0. For five values and Q = 0.5 the rank is ceil(2.5) = 3,
  // so index 2; for ten and 0.95 it is 10, the largest.
  return Values[std::min(Values.size() - 1, Rank == 0 ? 0 : Rank - 1)];
}

}  // namespace screenprobe
