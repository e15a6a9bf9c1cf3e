// SPDX-License-Identifier: MIT
// Written once, plainly, in the shape the compiler vectorises: rows whose pointers do not
// overlap, the same work for every pixel, channels kept two to a 32-bit word. Everything but the
// table is internal to this copy: an inline function shared with the other copies would be
// compiled for one target and could be taken by the linker for all of them.
#include "imageview/pixelloops.h"

#include <cstddef>
#include <cwchar>

namespace BRISVANE_TARGET {
namespace {

// Red and blue in one word, green in another: no channel's sum reaches the next (4 x 255 + 2 < 2^16).
inline TIEPixel MeanOf4(TIEPixel A, TIEPixel B, TIEPixel C, TIEPixel D) {
  const std::uint32_t RB = (A & 0xFF00FFu) + (B & 0xFF00FFu) + (C & 0xFF00FFu) + (D & 0xFF00FFu) + 0x020002u;
  const std::uint32_t G = (A & 0xFF00u) + (B & 0xFF00u) + (C & 0xFF00u) + (D & 0xFF00u) + 0x0200u;
  return 0xFF000000u | (RB >> 2 & 0xFF00FFu) | (G >> 2 & 0xFF00u);
}

// The C library's fill of 32-bit words picks its stores for the processor it runs on: twice as
// fast as a loop of 16-byte stores, and no slower than one of 32-byte stores.
static_assert(sizeof(wchar_t) == sizeof(TIEPixel));
void Fill(TIEPixel* Line, int Count, TIEPixel Pixel) {
  if (Count > 0) std::wmemset(reinterpret_cast<wchar_t*>(Line), static_cast<wchar_t>(Pixel), std::size_t(Count));
}

// A texel of a one-texel pixel counts twice, as the row of a one-row pixel does, so every mean
// is of four.
template <int Step>
void MeanOfRun(const TIEPixel* __restrict Upper, const TIEPixel* __restrict Lower, int Count,
               TIEPixel* __restrict Out) {
  for (int I = 0; I < Count; ++I)
    Out[I] = MeanOf4(Upper[Step * I], Upper[Step * I + Step - 1], Lower[Step * I], Lower[Step * I + Step - 1]);
}

void MeanOfRuns(const TIEBoxRows& Rows, const TIEBoxRun* __restrict Runs, int Count, TIEPixel* __restrict Out) {
  const TIEPixel* __restrict Upper = Rows.Upper;
  const TIEPixel* __restrict Lower = Rows.Lower;
  for (int R = 0; R < Count; ++R) {
    const TIEBoxRun Run = Runs[R];
    TIEPixel* To = Out + Run.Column;
    if (Run.Step == 0) {
      const TIEPick* Picks = Rows.Picks + Run.Texel;
      for (int I = 0; I < Run.Count; ++I)
        To[I] = MeanOf4(Upper[Picks[I].A], Upper[Picks[I].B], Lower[Picks[I].A], Lower[Picks[I].B]);
    } else if (Run.Step == 2) {
      MeanOfRun<2>(Upper + Run.Texel, Lower + Run.Texel, Run.Count, To);
    } else {
      MeanOfRun<1>(Upper + Run.Texel, Lower + Run.Texel, Run.Count, To);
    }
  }
}

void Magnify(const TIEPixel* __restrict Row, const int* __restrict Columns, int Count, TIEPixel* __restrict Out) {
  for (int I = 0; I < Count; ++I) Out[I] = Row[Columns[I]];
}

}  // namespace

extern const TIEPixelLoops PixelLoops{Fill, MeanOfRuns, Magnify};

}  // namespace BRISVANE_TARGET
