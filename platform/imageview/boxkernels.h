// SPDX-License-Identifier: MIT
// The zoomed-out filter's inner loops: screen pixels as means of one or two texels across, from
// one or two texel rows (Lower null: one). Each mean per channel, rounded half up. These are the
// plain forms, which say what is computed; the kernel table (kernels.h) holds them and the same
// loops on vector registers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imageview/bitmap.h"
#include "imageview/pixelloops.h"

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

// A block is this many pixels, eight 32-bit lanes, and a run of fewer gets none: a run's last
// block starts eight before its end. A width, not a choice, so it is not with tuning.h's values.
constexpr std::size_t WideRun = 8;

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
// at, the means of the two texels it gives them.
void MeanOfBlocksPlain(const TIEPixel* Upper, const TIEPixel* Lower, const TIEBlock* Blocks, std::size_t Count,
                       TIEPixel* Out);


// Zoomed out by less than half, a screen pixel is the mean of one or two image pixels across
// and one or two rows down, and the row loop reads them straight from the tiles. Eight screen
// pixels are taken at a time, each two of them from four texels in a row wherever they lie, so
// one loop serves every mix of one- and two-texel columns and every tile edge, and no row is cut
// into pieces.

// Eight screen pixels from Column on. Pixels 2K and 2K + 1 take their texels from the four at
// Offset[K] in source Source[K]: a tile column's row, or a seam, the last four texels of one
// tile column and the first four of the next side by side. Order holds, for each such four, the
// bytes in the order they are added: per channel, the pixel's first texel's and its second's
// (one texel counts twice), pixel 2K's eight bytes then pixel 2K + 1's. Each index is a byte of
// the four texels.
struct TIELaneGroup {
  std::uint16_t Source[4];
  std::uint16_t Offset[4];
  std::uint32_t Column;
  alignas(32) std::uint8_t Order[4][16];
};

// Seams hold this many texels, four from each side of the edge; a seam's lower row lies as far
// past its upper one as a tile's does.
constexpr int SeamTexels = 8;
constexpr int SeamStride = TileSize + SeamTexels;

// Sets lane K of G: pixels 2K and 2K + 1 add texels A0 and B0, A1 and B1 of a source Length
// texels long (A0 <= B0 <= A1 <= B1 < A0 + 4). The four read start at A0, or earlier where a
// read from A0 would pass the source's end.
void SetLane(TIELaneGroup& G, int K, std::uint16_t Source, int Length, int A0, int B0, int A1, int B1);

// Out[Column ..] of each group: the per-channel means, rounded half up, of the two texels of
// each pixel in the row Upper[Source] and in the row below it: Lower[Source], or where Lower is
// null the row TileSize texels on, or where Lower is Upper the same row (a pixel one row high).
void MeanOfLanesPlain(const TIELaneGroup* Groups, std::size_t Count, const TIEPixel* const* Upper,
                      const TIEPixel* const* Lower, TIEPixel* Out);
