// SPDX-License-Identifier: MIT
#include "imageview/boxkernels.h"

#include <algorithm>
#include <cstring>

// Turns texel picks into fixed-width work items, then averages texels from them one pixel at a
// time. MeanOfBlocksPlain must get the Count that PlanBlocks had, since both derive each block's
// pixels from it. SetLane fills one lane of a group and leaves Column alone, so a group needs four
// calls and its Column before MeanOfLanesPlain reads it.
bool PlanBlocks(const TIEPick* Picks, std::size_t Count, std::uint32_t Length, std::vector<TIEBlock>& Blocks) {
  if (Count < WideRun || Length < 16) return false;
  const std::size_t First = Blocks.size(), N = (Count + 7) / 8;
  Blocks.resize(First + N);
  for (std::size_t K = 0; K < N; ++K) {
    // With Count 13, block 1 starts at pick 5, so picks 5 to 7 are in both blocks.
    const TIEPick* From = Picks + std::min(8 * K, Count - 8);
    TIEBlock& Block = Blocks[First + K];
    // Not past the row's end: sixteen texels are loaded from Base.
    Block.Base = std::min(From[0].A, Length - 16);
    for (int I = 0; I < 8; ++I) {
      Block.A[I] = From[I].A - Block.Base;
      Block.B[I] = From[I].B - Block.Base;
      // Unsigned: below Base wraps round to a large number.
      if (Block.A[I] > 15 || Block.B[I] > 15 || From[I].B >= Length) {
        Blocks.resize(First);
        return false;
      }
    }
  }
  return true;
}

void MeanOfBlocksPlain(const TIEPixel* Upper, const TIEPixel* Lower, const TIEBlock* Blocks, std::size_t Count,
                       TIEPixel* Out) {
  if (Count < WideRun) return;
  for (std::size_t K = 0; K < (Count + 7) / 8; ++K) {
    const TIEBlock& Block = Blocks[K];
    // Pixels shared by the last two blocks are written twice, with the same value.
    TIEPixel* At = Out + std::min(8 * K, Count - 8);
    for (int I = 0; I < 8; ++I) {
      const std::size_t A = Block.Base + Block.A[I], B = Block.Base + Block.B[I];
      At[I] = Lower ? MeanOf4(Upper[A], Upper[B], Lower[A], Lower[B]) : MeanOf2(Upper[A], Upper[B]);
    }
  }
}

void SetLane(TIELaneGroup& G, int K, std::uint16_t Source, int Length, int A0, int B0, int A1, int B1) {
  // Length 20 and A0 18 give Offset 16, making A0 texel 2 of the four. Length must be at least 4.
  const int Offset = std::min(A0, Length - 4);
  G.Source[K] = Source;
  G.Offset[K] = std::uint16_t(Offset);
  const int Texels[2][2] = {{A0 - Offset, B0 - Offset}, {A1 - Offset, B1 - Offset}};
  for (int Pixel = 0; Pixel < 2; ++Pixel)
    for (int C = 0; C < 4; ++C)
      for (int Side = 0; Side < 2; ++Side)
        G.Order[K][8 * Pixel + 2 * C + Side] = std::uint8_t(4 * Texels[Pixel][Side] + C);
}

void MeanOfLanesPlain(const TIELaneGroup* Groups, std::size_t Count, const TIEPixel* const* Upper,
                      const TIEPixel* const* Lower, TIEPixel* Out) {
  for (std::size_t I = 0; I < Count; ++I) {
    const TIELaneGroup& G = Groups[I];
    for (int K = 0; K < 4; ++K) {
      const TIEPixel* U = Upper[G.Source[K]] + G.Offset[K];
      const TIEPixel* L = Lower ? Lower[G.Source[K]] + G.Offset[K] : U + TileSize;
      for (int Pixel = 0; Pixel < 2; ++Pixel) {
        // Channel 0's entries are four times the texel index, so dividing recovers both texels.
        const int A = G.Order[K][8 * Pixel] / 4, B = G.Order[K][8 * Pixel + 1] / 4;
        Out[G.Column + std::uint32_t(2 * K + Pixel)] = MeanOf4(U[A], U[B], L[A], L[B]);
      }
    }
  }
}
