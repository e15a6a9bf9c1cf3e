// SPDX-License-Identifier: MIT
// Zoomed out by less than half, a screen pixel is the mean of one or two image pixels across
// and one or two rows down, and the row loop reads them straight from the tiles. Eight screen
// pixels are taken at a time, each two of them from four texels in a row wherever they lie, so
// one loop serves every mix of one- and two-texel columns and every tile edge, and no row is cut
// into pieces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imageview/bitmap.h"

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
void MeanOfLanes(const TIELaneGroup* Groups, std::size_t Count, const TIEPixel* const* Upper,
                 const TIEPixel* const* Lower, TIEPixel* Out);
