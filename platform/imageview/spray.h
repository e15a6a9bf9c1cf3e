// SPDX-License-Identifier: MIT
// The brush's shape and its randomness: the round disc a dab covers and the seedable generator a
// spray draws from. Pure, so tests and the brush tool share them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "imageview/ietypes.h"

// A small, fast, seedable generator: spray is random, but a seeded run repeats exactly.
class TIESprayGenerator {
 public:
  explicit TIESprayGenerator(std::uint64_t ASeed = 0x9E3779B97F4A7C15ull) { Seed(ASeed); }
  void Seed(std::uint64_t ASeed) { FState = ASeed; }
  std::uint64_t Next() {
    FState += Gamma;
    return Mix(FState);
  }
  // What the N-th call of Next from here returns, N >= 1, without making it: the draws are a
  // counter's mixes, so a dab's row can make all of its draws at once.
  std::uint64_t Peek(std::uint64_t N) const { return Mix(FState + N * Gamma); }
  // As N calls of Next.
  void Skip(std::uint64_t N) { FState += N * Gamma; }
  // Uniform in [0, 1).
  double Uniform() { return double(Next() >> 11) * 0x1.0p-53; }
  // Uniform in [0, N), N > 0.
  std::uint64_t Below(std::uint64_t N) { return Next() % N; }

 private:
  static constexpr std::uint64_t Gamma = 0x9E3779B97F4A7C15ull;
  static std::uint64_t Mix(std::uint64_t Z) {  // splitmix64
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
    return Z ^ (Z >> 31);
  }
  std::uint64_t FState = 0;
};

// Draws that keep a spray's pixel: Uniform() < Density exactly when the draw's top 53 bits, of
// which Uniform is 2^-53 times, are below this. All for NaN and 1 and above, none for 0 and below.
inline std::uint64_t SprayDrawsBelow(double Density) {
  if (!(Density < 1)) return std::uint64_t(1) << 53;
  if (!(Density > 0)) return 0;
  const double Scaled = Density * 0x1p53;  // a power of two: exact, and below 2^53
  const std::uint64_t Whole = std::uint64_t(Scaled);
  return Whole + (double(Whole) < Scaled);  // rounded up, cheaper than ceil: every dab asks
}

// The pixel offsets of a round brush of that size, centred on a pixel (for even sizes the
// centre is the pixel's top-left corner). Sizes below 1 count as 1.
struct TIEDisc {
  explicit TIEDisc(int Size);
  int Size;
  int Lo;  // offsets run over [Lo, Hi] on both axes
  int Hi;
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
};
