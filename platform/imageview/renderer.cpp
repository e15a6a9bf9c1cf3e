// SPDX-License-Identifier: MIT
#include "imageview/renderer.h"

#include <algorithm>
#include <cstring>

#include "imageview/tuning.h"

namespace {
// The first and last line of a row: a rectangle of a dotted line is a few pixels wide.
void PrefetchRow(const TIEPixel* Row, int Width) {
  __builtin_prefetch(Row, 1);
  __builtin_prefetch(Row + Width - 1, 1);
}
}  // namespace

void TIERenderer::Render(const TIEViewTransform& View, const TIEShownImage& Image, TIEPyramid& Pyramid,
                         const TRect& Scr, const TIEDeviceRows& Out) {
  if (View.Zoom() < 100) return FZoomedOut.Render(View, Image, Pyramid, Scr, Out);
  // The device columns [First, Last) that show the image, and which image column each shows;
  // columns never go down, so once past the image's right edge the rest are too.
  int First = 0;
  while (First < Scr.Width() && View.XScr2Bmp(Scr.Left + First) < 0) ++First;
  const int X0 = First < Scr.Width() ? View.XScr2Bmp(Scr.Left + First) : 0;
  FColumns.clear();
  for (int I = First; I < Scr.Width(); ++I) {
    const int X = View.XScr2Bmp(Scr.Left + I);
    if (X >= Image.Width()) break;
    FColumns.push_back(X - X0);
  }
  const int Shown = int(FColumns.size()), Last = First + Shown;
  // At 100 % and wherever the columns shown are consecutive, rows are read straight into the target.
  const bool Straight = Shown > 0 && FColumns.back() == Shown - 1;
  const TIEPixel* Previous = nullptr;
  int PreviousY = -1;
  for (int J = 0; J < std::min(RowsAhead, Scr.Height()); ++J) PrefetchRow(Out.Row(J), Scr.Width());
  for (int J = 0; J < Scr.Height(); ++J) {
    TIEPixel* Line = Out.Row(J);
    // Rows of the target lie a page or more apart, where no prefetcher follows: a small
    // rectangle's rows are asked for a few ahead, so their misses overlap.
    if (J + RowsAhead < Scr.Height()) PrefetchRow(Out.Row(J + RowsAhead), Scr.Width());
    const int Y = View.YScr2Bmp(Scr.Top + J);
    if (Y < 0 || Y >= Image.Height() || Shown == 0) {
      FLoops.Fill(Line, Scr.Width(), Out.Background);
      continue;
    }
    // Zoomed in, device rows that show the same image row are copies of the first of them.
    if (Y == PreviousY) {
      std::memcpy(Line, Previous, std::size_t(Scr.Width()) * sizeof(TIEPixel));
      continue;
    }
    FLoops.Fill(Line, First, Out.Background);
    if (Straight) {
      Image.ReadRow(Y, X0, X0 + Shown, Line + First);
    } else {
      FSource.resize(std::size_t(FColumns.back()) + 1);
      Image.ReadRow(Y, X0, X0 + int(FSource.size()), FSource.data());
      FLoops.Magnify(FSource.data(), FColumns.data(), Shown, Line + First);
    }
    FLoops.Fill(Line + Last, Scr.Width() - Last, Out.Background);
    Previous = Line;
    PreviousY = Y;
  }
}
