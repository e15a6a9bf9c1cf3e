// SPDX-License-Identifier: MIT
#include "imageview/dab.h"

#include <algorithm>
#include <limits>

TIEDisc::TIEDisc(int ASize) : Size(std::clamp(ASize, 1, 4096)), Lo(-(Size / 2)), Hi((Size - 1) / 2), FLast{} {
  if (Size <= KeptRows)
    for (int Row = 0; Row < Size; ++Row) FLast[Row] = std::uint8_t(LastOf(Size, Lo + Row));
  if (Size <= 8)
    for (int Row = 0; Row < Size; ++Row) {
      int First, Last;
      RowRun(Lo + Row, First, Last);
      for (int C = First; C <= Last; ++C) FBlock |= std::uint64_t(1) << (8 * Row + (C - Lo));
    }
}

void PlainDabRows(int X, int Y, const TIEDisc& Disc, TIEBrushFill Fill, double Density, TIESprayGenerator& Random,
                  const TRect& Clip, const TIEDabSink& Sink) {
  const TRect Box = Disc.BoxAt(X, Y).Intersected(Clip);
  if (Box.IsEmpty()) return;
  TIEDabBatch Batch(Sink);
  DabDetail::PlainDab(X, Y, Disc, Fill, Density, Random, Box, Batch);
}
