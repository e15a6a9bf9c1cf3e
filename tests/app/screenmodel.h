// SPDX-License-Identifier: MIT
// What the view must show in each device pixel, worked out from the image it shows (the bitmap
// with any open stroke on it) and the bitmap column and row each device column and row maps to.
// At 100 % and above a device pixel shows the bitmap pixel it maps to. Zoomed out it may show that
// pixel too, or the mean of the image pixels under it: from a pyramid of half-size levels, each
// texel the mean of the 2 x 2 below it (an odd edge's missing ones not counted), the level the
// largest L <= 6 with zoom · 2^L <= 100, and each device pixel the mean of the texels from its own
// column's >> L up to the next column's >> L, at least one, and rows likewise; every mean per
// channel, rounded half up.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "imageview/bitmap.h"

class TScreenModel {
 public:
  // Row(Y) gives the W pixels of image row Y.
  TScreenModel(int AW, int AH, std::function<const TIEPixel*(int)> ARow) : W(AW), H(AH), Row(std::move(ARow)) {}

  // Device row Out of a view whose device columns map to Columns[0 .. n) (Columns[n] the column
  // after the last) and whose row maps to BY, the next device row to BYNext; Around beside the image.
  void Nearest(const std::vector<int>& Columns, int BY, TIEPixel Around, TIEPixel* Out) const {
    const std::size_t N = Columns.size() - 1;
    const TIEPixel* Source = BY >= 0 && BY < H ? Row(BY) : nullptr;
    for (std::size_t X = 0; X < N; ++X)
      Out[X] = Source && Columns[X] >= 0 && Columns[X] < W ? Source[Columns[X]] : Around;
  }

  void Box(double Zoom, const std::vector<int>& Columns, int BY, int BYNext, TIEPixel Around, TIEPixel* Out) {
    int L = 0;
    while (L < 6 && Zoom * (1 << (L + 1)) <= 100) ++L;
    Build(L);
    const std::size_t N = Columns.size() - 1;
    const int LW = Shifted(W, L), LH = Shifted(H, L);
    const auto Cover = [](int From, int To, int Size, int Shift) {
      const int A = std::clamp(From >> Shift, 0, Size - 1);
      return std::pair<int, int>(A, std::max(A + 1, std::min(To >> Shift, Size)));
    };
    const bool RowInside = BY >= 0 && BY < H;
    const auto [Y0, Y1] = RowInside ? Cover(BY, BYNext, LH, L) : std::pair<int, int>(0, 0);
    for (std::size_t X = 0; X < N; ++X) {
      if (!RowInside || Columns[X] < 0 || Columns[X] >= W) {
        Out[X] = Around;
        continue;
      }
      const auto [X0, X1] = Cover(Columns[X], Columns[X + 1], LW, L);
      long long Sum[3] = {0, 0, 0}, Count = 0;
      for (int Y = Y0; Y < Y1; ++Y)
        for (int TX = X0; TX < X1; ++TX) {
          const TIEPixel P = Texel(L, TX, Y);
          Sum[0] += P >> 16 & 0xFF, Sum[1] += P >> 8 & 0xFF, Sum[2] += P & 0xFF;
          ++Count;
        }
      Out[X] = Mean(Sum, Count);
    }
  }

 private:
  static int Shifted(int V, int L) { return int((static_cast<long long>(V) + (1LL << L) - 1) >> L); }
  static TIEPixel Mean(const long long* Sum, long long Count) {
    const auto Half = [Count](long long S) { return TIEPixel((2 * S + Count) / (2 * Count)); };
    return 0xFF000000u | Half(Sum[0]) << 16 | Half(Sum[1]) << 8 | Half(Sum[2]);
  }

  TIEPixel Texel(int L, int X, int Y) const {
    return L == 0 ? Row(Y)[X] : Levels[std::size_t(L - 1)][std::size_t(Y) * std::size_t(Shifted(W, L)) + std::size_t(X)];
  }

  void Build(int L) {
    for (int K = int(Levels.size()) + 1; K <= L; ++K) {
      const int KW = Shifted(W, K), KH = Shifted(H, K), BW = Shifted(W, K - 1), BH = Shifted(H, K - 1);
      std::vector<TIEPixel> Level(std::size_t(KW) * std::size_t(KH));
      const auto Below = [&](int Y) {
        return K == 1 ? Row(Y) : Levels[std::size_t(K - 2)].data() + std::size_t(Y) * std::size_t(BW);
      };
      for (int Y = 0; Y < KH; ++Y) {
        const TIEPixel* Rows[2] = {Below(2 * Y), 2 * Y + 1 < BH ? Below(2 * Y + 1) : nullptr};
        for (int X = 0; X < KW; ++X) {
          if (Rows[1] && 2 * X + 1 < BW) {
            // All four there: red and blue, and green, summed side by side in 16-bit lanes.
            const TIEPixel A = Rows[0][2 * X], B = Rows[0][2 * X + 1], C = Rows[1][2 * X], D = Rows[1][2 * X + 1];
            const std::uint32_t RB = (A & 0xFF00FF) + (B & 0xFF00FF) + (C & 0xFF00FF) + (D & 0xFF00FF) + 0x20002;
            const std::uint32_t G = (A & 0xFF00) + (B & 0xFF00) + (C & 0xFF00) + (D & 0xFF00) + 0x200;
            Level[std::size_t(Y) * std::size_t(KW) + std::size_t(X)] = 0xFF000000u | (RB >> 2 & 0xFF00FF) | (G >> 2 & 0xFF00);
            continue;
          }
          long long Sum[3] = {0, 0, 0}, Count = 0;
          for (const TIEPixel* R : Rows)
            for (int DX = 0; R && DX < 2 && 2 * X + DX < BW; ++DX) {
              const TIEPixel P = R[2 * X + DX];
              Sum[0] += P >> 16 & 0xFF, Sum[1] += P >> 8 & 0xFF, Sum[2] += P & 0xFF;
              ++Count;
            }
          Level[std::size_t(Y) * std::size_t(KW) + std::size_t(X)] = Mean(Sum, Count);
        }
      }
      Levels.push_back(std::move(Level));
    }
  }

  int W, H;
  std::function<const TIEPixel*(int)> Row;
  std::vector<std::vector<TIEPixel>> Levels;
};
