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
  // The device columns [First, Last) that show the image; columns never go down, and zoomed in
  // never skip one, so they are consecutive image columns when the ends are.
  int First = 0, Last = Scr.Width();
  while (First < Last && View.XScr2Bmp(Scr.Left + First) < 0) ++First;
  while (Last > First && View.XScr2Bmp(Scr.Left + Last - 1) >= Image.Width()) --Last;
  const int Shown = Last - First;
  const int X0 = Shown > 0 ? View.XScr2Bmp(Scr.Left + First) : 0;
  const bool Straight = Shown > 0 && View.XScr2Bmp(Scr.Left + Last - 1) - X0 == Shown - 1;
  // Otherwise the image column each shows, counted from the first.
  FColumns.clear();
  for (int I = First; I < Last && !Straight; ++I) FColumns.push_back(View.XScr2Bmp(Scr.Left + I) - X0);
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
    // A repaint's rectangles mostly lie inside the image: no call for an empty margin.
    if (First > 0) FLoops.Fill(Line, First, Out.Background);
    if (Straight) {
      Image.ReadRow(Y, X0, X0 + Shown, Line + First);
    } else {
      FSource.resize(std::size_t(FColumns.back()) + 1);
      Image.ReadRow(Y, X0, X0 + int(FSource.size()), FSource.data());
      FLoops.Magnify(FSource.data(), FColumns.data(), Shown, Line + First);
    }
    if (Last < Scr.Width()) FLoops.Fill(Line + Last, Scr.Width() - Last, Out.Background);
    Previous = Line;
    PreviousY = Y;
  }
}
