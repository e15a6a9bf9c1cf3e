// SPDX-License-Identifier: MIT
// Where brush dabs go and which pixels one dab covers: pure functions, so tests and the
// brush tool share them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "imageview/ietypes.h"

// A small, fast, seedable generator: spray is random, but a seeded run repeats exactly.
class TIESprayGenerator {
 public:
  explicit TIESprayGenerator(std::uint64_t ASeed = 0x9E3779B97F4A7C15ull) { Seed(ASeed); }
  void Seed(std::uint64_t ASeed) { FState = ASeed; }
  std::uint64_t Next() {  // splitmix64
    std::uint64_t Z = (FState += 0x9E3779B97F4A7C15ull);
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
    return Z ^ (Z >> 31);
  }
  // Uniform in [0, 1).
  double Uniform() { return double(Next() >> 11) * 0x1.0p-53; }
  // Uniform in [0, N), N > 0.
  std::uint64_t Below(std::uint64_t N) { return Next() % N; }

 private:
  std::uint64_t FState = 0;
};

// The pixel offsets of a round brush of that size, centred on a pixel (for even sizes the
// centre is the pixel's top-left corner). Sizes below 1 count as 1.
struct TIEDisc {
  explicit TIEDisc(int Size);
  int Size;
  int Lo;  // offsets run over [Lo, Hi] on both axes
  int Hi;
  // Inline: a dab asks this for every pixel of its box.
  bool Contains(int DX, int DY) const {
    // Odd sizes centre on the pixel, even sizes on its top-left corner.
    const double C = (Size % 2 == 0) ? 0.5 : 0.0;
    const double R = Size / 2.0;
    const double X = DX + C;
    const double Y = DY + C;
    return X * X + Y * Y <= R * R;
  }
  // The offsets [First, Last] that row DY of the box covers, Lo <= DY <= Hi: one run, never
  // empty, centred as the disc is.
  void RowRun(int DY, int& First, int& Last) const {
    Last = Size <= KeptRows ? FLast[DY - Lo] : LastOf(Size, DY);
    First = (Size % 2 == 0 ? -1 : 0) - Last;
  }
  // For sizes up to 8, the disc as bit 8 * row + column of its box.
  std::uint64_t Block() const { return FBlock; }
  // The box of pixels a dab at (X, Y) may cover. Inline: every dab asks.
  TRect BoxAt(int X, int Y) const {
    // Sums of two ints are exact in 64 bits, so they saturate there.
    const auto Clamp = [](long long V) {
      return int(std::clamp<long long>(V, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    return {Clamp((long long)X + Lo), Clamp((long long)Y + Lo), Clamp((long long)X + Hi + 1),
            Clamp((long long)Y + Hi + 1)};
  }

 private:
  // Contains' sums of squares are exact in doubles, so the same in integers four times as large.
  static int LastOf(int Size, int DY) {
    const long long E = Size % 2 == 0 ? 1 : 0;  // twice the centre's offset
    const long long V = 2LL * DY + E;
    // Below 2^52 the root of an integer rounds correctly, so its floor is the integer root.
    const long long Root = (long long)std::sqrt(double((long long)Size * Size - V * V));
    return int((Root - E) / 2);
  }
  // A small brush's runs, worked out once: its dab is a few pixels, and a root a row would cost
  // as much as their random draws. A larger brush's rows are long enough to pay for their roots.
  static constexpr int KeptRows = 64;
  std::uint8_t FLast[KeptRows];
  std::uint64_t FBlock = 0;
};

// Calls Plot(x, y) for each pixel one dab covers inside Clip. A solid dab covers the whole disc;
// a spray dab picks pixels at random with the given density, and at least one whenever the
// disc overlaps Clip at all.
template <class TPlot>
void PaintDab(int X, int Y, const TIEDisc& Disc, TIEBrushFill Fill, double Density, TIESprayGenerator& Random,
              const TRect& Clip, TPlot&& Plot) {
  const TRect Box = Disc.BoxAt(X, Y).Intersected(Clip);
  if (Box.IsEmpty()) return;
  int Painted = 0;
  int Inside = 0;
  for (int PY = Box.Top; PY < Box.Bottom; ++PY)
    for (int PX = Box.Left; PX < Box.Right; ++PX) {
      if (!Disc.Contains(PX - X, PY - Y)) continue;
      ++Inside;
      if (Fill == iebfSpray && Random.Uniform() >= Density) continue;
      Plot(PX, PY);
      ++Painted;
    }
  if (Painted > 0 || Inside == 0) return;
  // Sparse spray missed every pixel: put down one of them so the dab always shows.
  std::uint64_t Pick = Random.Below(std::uint64_t(Inside));
  for (int PY = Box.Top; PY < Box.Bottom; ++PY)
    for (int PX = Box.Left; PX < Box.Right; ++PX)
      if (Disc.Contains(PX - X, PY - Y) && Pick-- == 0) {
        Plot(PX, PY);
        return;
      }
}

// Draws that keep a spray's pixel: Uniform() < Density exactly when the draw's top 53 bits, of
// which Uniform is 2^-53 times, are below this. All for NaN and 1 and above, none for 0 and below.
inline std::uint64_t SprayDrawsBelow(double Density) {
  if (!(Density < 1)) return std::uint64_t(1) << 53;
  if (!(Density > 0)) return 0;
  const double Scaled = Density * 0x1p53;  // a power of two: exact, and below 2^53
  const std::uint64_t Whole = std::uint64_t(Scaled);
  return Whole + (double(Whole) < Scaled);  // rounded up, cheaper than ceil: every dab asks
}

// The ways PaintDabRows goes: small dabs apart, with little set-up; dabs up to 64 across a word a
// row; any other the plain way.
namespace DabDetail {

// A brush up to 8 across: the whole box in one word, a byte a row, each pixel drawn for in the
// bits' order.
template <class TPlotRow>
void SmallDab(int X, int Y, const TIEDisc& Disc, const TRect& Box, bool Spray, std::uint64_t Below,
              TIESprayGenerator& Random, TPlotRow& PlotRow) {
  const int C0 = int((long long)Box.Left - ((long long)X + Disc.Lo));
  const int R0 = int((long long)Box.Top - ((long long)Y + Disc.Lo));
  const int W = int((long long)Box.Right - Box.Left), H = int((long long)Box.Bottom - Box.Top);
  const std::uint64_t Cols = (((std::uint64_t(1) << W) - 1) << C0) * 0x0101010101010101ull;
  const std::uint64_t Rows = (H == 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * H)) - 1) << (8 * R0);
  const std::uint64_t In = Disc.Block() & Cols & Rows;
  // A local copy: the draws need no store between them.
  TIESprayGenerator Draws = Random;
  std::uint64_t Keep = In;
  if (Spray) {
    Keep = 0;
    for (std::uint64_t M = In; M; M &= M - 1) Keep |= std::uint64_t((Draws.Next() >> 11) < Below) << __builtin_ctzll(M);
  }
  Random = Draws;
  if (Keep == 0) {
    if (In == 0) return;
    std::uint64_t M = In;
    for (std::uint64_t Pick = Random.Below(std::uint64_t(__builtin_popcountll(In))); Pick; --Pick) M &= M - 1;
    const int Bit = __builtin_ctzll(M);
    PlotRow(Box.Top + (Bit / 8 - R0), Box.Left, std::uint64_t(1) << (Bit % 8 - C0));
    return;
  }
  // Which rows kept anything is random: gathered first, then handed out.
  struct TRow {
    int Y;
    std::uint64_t Bits;
  } Out[8];
  int Count = 0;
  for (int R = 0; R < H; ++R) {
    const std::uint64_t Bits = Keep >> (8 * (R0 + R) + C0) & 0xFF;
    Out[Count] = {Box.Top + R, Bits};
    Count += Bits != 0;
  }
  for (int I = 0; I < Count; ++I) PlotRow(Out[I].Y, Box.Left, Out[I].Bits);
}

// A brush whose box is at most 64 across and down, a row's run at a time, a word a row: the rows
// gathered, then handed out, as for the smallest dabs.
template <class TPlotRow>
[[gnu::noinline]] void RunDab(int X, int Y, const TIEDisc& Disc, const TRect& Box, bool Spray, std::uint64_t Below,
                              TIESprayGenerator& Random, TPlotRow& PlotRow) {
  // The pixels [Left, Right) of row PY that the disc covers inside the box.
  const auto Run = [&](int PY, long long& Left, long long& Right) {
    int First, Last;
    Disc.RowRun(PY - Y, First, Last);
    Left = std::max<long long>(Box.Left, (long long)X + First);
    Right = std::min<long long>(Box.Right, (long long)X + Last + 1);
  };
  TIESprayGenerator Draws = Random;
  long long Inside = 0;
  struct TRow {
    int Y;
    std::uint64_t Bits;
  } Rows[64];
  int Count = 0;
  for (int PY = Box.Top; PY < Box.Bottom; ++PY) {
    long long Left, Right;
    Run(PY, Left, Right);
    const int From = int(Left - Box.Left), To = int(std::max(Left, Right) - Box.Left);
    Inside += To - From;
    std::uint64_t Bits = 0;
    if (To > From && !Spray)
      Bits = (To - From == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << (To - From)) - 1) << From;
    else
      for (int K = From; K < To; ++K) Bits |= std::uint64_t((Draws.Next() >> 11) < Below) << K;
    Rows[Count] = {PY, Bits};
    Count += Bits != 0;
  }
  for (int I = 0; I < Count; ++I) PlotRow(Rows[I].Y, Box.Left, Rows[I].Bits);
  Random = Draws;
  if (Count > 0 || Inside == 0) return;
  // Sparse spray missed every pixel: one of them, as PaintDab picks it.
  std::uint64_t Pick = Random.Below(std::uint64_t(Inside));
  for (int PY = Box.Top; PY < Box.Bottom; ++PY) {
    long long Left, Right;
    Run(PY, Left, Right);
    if (Left >= Right) continue;
    if (Pick < std::uint64_t(Right - Left)) {
      PlotRow(PY, Box.Left, std::uint64_t(1) << (Left + (long long)Pick - Box.Left));
      return;
    }
    Pick -= std::uint64_t(Right - Left);
  }
}

// PaintDab's pixels as rows: they come row by row, left to right.
template <class TPlotRow>
void PlainDab(int X, int Y, const TIEDisc& Disc, TIEBrushFill Fill, double Density, TIESprayGenerator& Random,
              const TRect& Box, TPlotRow& PlotRow) {
  int RowY = 0, RowX0 = 0;
  std::uint64_t Bits = 0;
  PaintDab(X, Y, Disc, Fill, Density, Random, Box, [&](int PX, int PY) {
    if (Bits && (PY != RowY || PX - RowX0 >= 64)) {
      PlotRow(RowY, RowX0, Bits);
      Bits = 0;
    }
    if (!Bits) {
      RowY = PY;
      RowX0 = int(Box.Left + ((long long)PX - Box.Left) / 64 * 64);
    }
    Bits |= std::uint64_t(1) << (PX - RowX0);
  });
  if (Bits) PlotRow(RowY, RowX0, Bits);
}

}  // namespace DabDetail

// A dab's pixels a row at a time: bit K of Bits is pixel X0 + K of row Y.
struct TIEDabRow {
  int Y, X0;
  std::uint64_t Bits;
};
// Where a dab's rows go, in batches of up to BatchRows, top down: one call for a dab of up to 64
// rows.
struct TIEDabSink {
  static constexpr int BatchRows = 64;
  void (*Take)(void* Context, const TIEDabRow* Rows, int Count);
  void* Context;
};
// Rows gathered for a sink, handed over when full and at the end.
class TIEDabBatch {
 public:
  explicit TIEDabBatch(const TIEDabSink& Sink) : FSink(Sink) {}
  TIEDabBatch(const TIEDabBatch&) = delete;
  TIEDabBatch& operator=(const TIEDabBatch&) = delete;
  ~TIEDabBatch() {
    if (FCount) FSink.Take(FSink.Context, FRows, FCount);
  }
  void operator()(int Y, int X0, std::uint64_t Bits) {
    if (FCount == TIEDabSink::BatchRows) {
      FSink.Take(FSink.Context, FRows, FCount);
      FCount = 0;
    }
    FRows[FCount++] = {Y, X0, Bits};
  }

 private:
  const TIEDabSink& FSink;
  TIEDabRow FRows[TIEDabSink::BatchRows];
  int FCount = 0;
};

// PaintDab's pixels as rows, the plain way: the plain kernel table's dab.
void PlainDabRows(int X, int Y, const TIEDisc& Disc, TIEBrushFill Fill, double Density, TIESprayGenerator& Random,
                  const TRect& Clip, const TIEDabSink& Sink);

// PaintDab's pixels, the same ones drawing the same random numbers in the same order, handed
// out a row at a time: PlotRow(y, x0, bits) with bit k of bits for pixel x0 + k, x0 stepping by
// 64 from the clipped box's left across a wide dab. The brush tool paints thousands of dabs a
// second, most of them small: which pixels and rows a spray keeps is random, so they are
// gathered without a branch on each, and a row's run is found once, not pixel by pixel.
template <class TPlotRow>
void PaintDabRows(int X, int Y, const TIEDisc& Disc, TIEBrushFill Fill, double Density, TIESprayGenerator& Random,
                  const TRect& Clip, TPlotRow&& PlotRow) {
  const TRect Box = Disc.BoxAt(X, Y).Intersected(Clip);
  if (Box.IsEmpty()) return;
  const bool Spray = Fill == iebfSpray;
  const std::uint64_t Below = Spray ? SprayDrawsBelow(Density) : 0;
  if (Disc.Size <= 8)
    DabDetail::SmallDab(X, Y, Disc, Box, Spray, Below, Random, PlotRow);
  else if (Box.Right - (long long)Box.Left <= 64 && Box.Bottom - (long long)Box.Top <= 64)
    DabDetail::RunDab(X, Y, Disc, Box, Spray, Below, Random, PlotRow);
  else
    DabDetail::PlainDab(X, Y, Disc, Fill, Density, Random, Box, PlotRow);
}

// Calls Dab(x, y) for the dab centres of a straight run from From (excluded, it has its dab)
// to To (included), Spacing pixels apart along the longer axis, skipping those whose box
// cannot reach Clip. The skipped part costs nothing, however far apart the ends are.
template <class TDab>
void ForEachLineDab(TPoint From, TPoint To, int Spacing, const TIEDisc& Disc, const TRect& Clip, TDab&& Dab) {
  const long long DX = (long long)To.X - From.X;
  const long long DY = (long long)To.Y - From.Y;
  const long long Length = std::max(DX < 0 ? -DX : DX, DY < 0 ? -DY : DY);
  if (Length == 0) return;
  const long long Space = std::max(1, Spacing);
  const long long Steps = (Length + Space - 1) / Space;
  auto At = [&](long long I) {
    // Rounded to the nearest pixel, halves away from From.
    auto Lerp = [&](int A, long long D) {
      // Below 2^31 pixels D * I fits 64 bits, and a 128-bit division costs a library call per dab.
      if (Length < (1LL << 31)) {
        const long long Num = D * I;
        return int(A + (Num >= 0 ? Num + Steps / 2 : Num - Steps / 2) / Steps);
      }
      __extension__ using TWide = __int128;  // D * I needs 65 bits for ends at the far corners of int
      const TWide Num = TWide(D) * I;
      const TWide Q = (Num >= 0 ? Num + Steps / 2 : Num - Steps / 2) / Steps;
      return int(A + Q);
    };
    return TPoint(Lerp(From.X, DX), Lerp(From.Y, DY));
  };
  // Keep only the steps whose dab can touch Clip: clip the run to Clip grown by the disc.
  double T0 = 0, T1 = 1;
  auto Narrow = [&](double P, double Q) {  // keep t with P * t <= Q
    if (P == 0) return Q >= 0;
    const double T = Q / P;
    if (P < 0)
      T0 = std::max(T0, T);
    else
      T1 = std::min(T1, T);
    return T0 <= T1;
  };
  const double Grow = -Disc.Lo + 1.0;
  const bool Hits = Narrow(-double(DX), From.X - (Clip.Left - Grow)) && Narrow(double(DX), (Clip.Right + Grow) - From.X) &&
                    Narrow(-double(DY), From.Y - (Clip.Top - Grow)) && Narrow(double(DY), (Clip.Bottom + Grow) - From.Y);
  if (!Hits) return;
  const long long First = std::max(1LL, (long long)(T0 * double(Steps)) - 1);
  const long long Last = std::min(Steps, (long long)(T1 * double(Steps)) + 2);
  for (long long I = First; I <= Last; ++I) {
    const TPoint P = At(I);
    if (!Disc.BoxAt(P.X, P.Y).Intersected(Clip).IsEmpty()) Dab(P.X, P.Y);
  }
}
