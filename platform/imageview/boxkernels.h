// SPDX-License-Identifier: MIT
// The zoomed-out filter's inner loops: screen pixels as means of one or two texels across, from
// one or two texel rows (Lower null: one). Each mean per channel, rounded half up. The plain
// forms say what is computed; the others are the same, run on vector registers where the
// processor has them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imageview/bitmap.h"

// Two channels to a word, no lane reaching the next (4 x 255 + 2 < 2^16).
inline TIEPixel MeanOf4(TIEPixel A, TIEPixel B, TIEPixel C, TIEPixel D) {
  const std::uint32_t RB = (A & 0xFF00FFu) + (B & 0xFF00FFu) + (C & 0xFF00FFu) + (D & 0xFF00FFu) + 0x020002u;
  const std::uint32_t G = (A & 0xFF00u) + (B & 0xFF00u) + (C & 0xFF00u) + (D & 0xFF00u) + 0x0200u;
  return 0xFF000000u | (RB >> 2 & 0xFF00FFu) | (G >> 2 & 0xFF00u);
}
inline TIEPixel MeanOf2(TIEPixel A, TIEPixel B) {
  const std::uint32_t RB = (A & 0xFF00FFu) + (B & 0xFF00FFu) + 0x010001u;
  const std::uint32_t G = (A & 0xFF00u) + (B & 0xFF00u) + 0x0100u;
  return 0xFF000000u | (RB >> 1 & 0xFF00FFu) | (G >> 1 & 0xFF00u);
}

// The wide forms take this many pixels at a time. Fewer are best done one at a time where they
// are met: the calls cost more than their pixels.
constexpr std::size_t WideRun = 8;

// Out[I]: the mean of texels 2I and 2I + 1.
void MeanOfPairsPlain(const TIEPixel* Upper, const TIEPixel* Lower, std::size_t Count, TIEPixel* Out);
void MeanOfPairs(const TIEPixel* Upper, const TIEPixel* Lower, std::size_t Count, TIEPixel* Out);

// Out[I]: texel I, or down two rows the mean of the two.
void MeanOfSinglesPlain(const TIEPixel* Upper, const TIEPixel* Lower, std::size_t Count, TIEPixel* Out);
void MeanOfSingles(const TIEPixel* Upper, const TIEPixel* Lower, std::size_t Count, TIEPixel* Out);

// The two texels a screen pixel adds across, the same one twice where it covers one.
struct TIEPick {
  std::uint32_t A, B;
};

// Out[I]: the mean of texels Picks[I].A - Skip and Picks[I].B - Skip.
void MeanOfPicksPlain(const TIEPixel* Upper, const TIEPixel* Lower, const TIEPick* Picks, std::uint32_t Skip,
                      std::size_t Count, TIEPixel* Out);
void MeanOfPicks(const TIEPixel* Upper, const TIEPixel* Lower, const TIEPick* Picks, std::uint32_t Skip,
                 std::size_t Count, TIEPixel* Out);

// Eight screen pixels whose texels lie among the sixteen from Base: the two each adds across,
// counted from Base. Picks from anywhere cost a gather each; within sixteen texels two loads
// and a permute choose them.
struct TIEBlock {
  std::uint32_t Base;
  std::uint32_t A[8], B[8];
};

// The blocks for Count >= WideRun picks from a row of Length texels: block K covers the pixels
// from min(8K, Count - 8), so a count that is not a multiple of eight ends with a block over the
// last eight. False, and Blocks left as they were, where some eight spread over more than
// sixteen texels or the row has fewer.
bool PlanBlocks(const TIEPick* Picks, std::size_t Count, std::uint32_t Length, std::vector<TIEBlock>& Blocks);
// The Count pixels of blocks planned as above: each block's eight, from the pixel it starts
// at, the means of the two texels it gives them. In the fastest form the processor has, or in
// the one named: false, and nothing written, where the processor has not got it.
enum class TIEForm { Plain, Avx2, Avx512 };
void MeanOfBlocks(const TIEPixel* Upper, const TIEPixel* Lower, const TIEBlock* Blocks, std::size_t Count,
                  TIEPixel* Out);
bool MeanOfBlocksIn(TIEForm Form, const TIEPixel* Upper, const TIEPixel* Lower, const TIEBlock* Blocks,
                    std::size_t Count, TIEPixel* Out);

// Texel A, or the mean of A and A + 1 when Pair.
inline TIEPixel MeanAcross(const TIEPixel* Upper, const TIEPixel* Lower, std::size_t A, bool Pair) {
  if (Lower) return Pair ? MeanOf4(Upper[A], Upper[A + 1], Lower[A], Lower[A + 1]) : MeanOf2(Upper[A], Lower[A]);
  return Pair ? MeanOf2(Upper[A], Upper[A + 1]) : Upper[A];
}
