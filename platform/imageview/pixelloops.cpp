// SPDX-License-Identifier: MIT
// Written once, plainly, in the shape the compiler vectorises: rows of pixels whose count is not
// known here, no branch in the loop body, channels kept two to a 32-bit word. Everything but the
// table is internal to this copy: an inline function shared with the other copies would be
// compiled for one target and could be taken by the linker for all of them.
#include "imageview/pixelloops.h"

namespace BRISVANE_TARGET {
namespace {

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

void Fill(TIEPixel* __restrict Line, int Count, TIEPixel Pixel) {
  for (int I = 0; I < Count; ++I) Line[I] = Pixel;
}

void MeanOfPairs(const TIEPixel* __restrict Upper, const TIEPixel* __restrict Lower, std::size_t Count,
                 TIEPixel* __restrict Out) {
  if (Lower)
    for (std::size_t I = 0; I < Count; ++I)
      Out[I] = MeanOf4(Upper[2 * I], Upper[2 * I + 1], Lower[2 * I], Lower[2 * I + 1]);
  else
    for (std::size_t I = 0; I < Count; ++I) Out[I] = MeanOf2(Upper[2 * I], Upper[2 * I + 1]);
}

void MeanOfSingles(const TIEPixel* __restrict Upper, const TIEPixel* __restrict Lower, std::size_t Count,
                   TIEPixel* __restrict Out) {
  if (Lower)
    for (std::size_t I = 0; I < Count; ++I) Out[I] = MeanOf2(Upper[I], Lower[I]);
  else
    for (std::size_t I = 0; I < Count; ++I) Out[I] = Upper[I];
}

void MeanOfPicks(const TIEPixel* __restrict Upper, const TIEPixel* __restrict Lower, const TIEPick* __restrict Picks,
                 std::uint32_t Skip, std::size_t Count, TIEPixel* __restrict Out) {
  for (std::size_t I = 0; I < Count; ++I) {
    const std::uint32_t A = Picks[I].A - Skip, B = Picks[I].B - Skip;
    Out[I] = Lower ? MeanOf4(Upper[A], Upper[B], Lower[A], Lower[B]) : MeanOf2(Upper[A], Upper[B]);
  }
}

}  // namespace

extern const TIEPixelLoops PixelLoops{Fill, MeanOfPairs, MeanOfSingles, MeanOfPicks};

}  // namespace BRISVANE_TARGET
