// SPDX-License-Identifier: MIT
#include "imageview/renderer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "imageview/tuning.h"

void TIERenderer::PlanColumns(const TIEViewTransform& View, const TIEBitmap& Bitmap, const TRect& Scr) {
  FFirst = Scr.Width();
  FLast = -1;
  FColumn0 = View.XScr2Bmp(Scr.Left);
  // At 100 % each device column is the next bitmap column, exactly, and rows compose straight
  // into the target: a drag repaints a few small rectangles per move, so no table is built.
  if (View.Zoom() == 100) {
    FColumns = TColumns::Unit;
    FFirst = std::clamp(-(long long)FColumn0, 0LL, (long long)Scr.Width());
    FLast = int(std::min<long long>(Scr.Width() - 1, (long long)Bitmap.Width() - 1 - FColumn0));
    return;
  }
  FColumn.resize(std::size_t(Scr.Width()));
  for (int I = 0; I < Scr.Width(); ++I) {
    // Columns never go down: past the image's right edge, all the rest are past it too.
    const bool Beyond = I > 0 && FColumn[std::size_t(I - 1)] >= Bitmap.Width();
    FColumn[std::size_t(I)] = Beyond ? Bitmap.Width() : View.XScr2Bmp(Scr.Left + I);
    if (FColumn[std::size_t(I)] >= 0 && FColumn[std::size_t(I)] < Bitmap.Width()) {
      FFirst = std::min(FFirst, I);
      FLast = std::max(FLast, I);
    }
  }
  const bool OneToOne =
      FLast >= FFirst && FColumn[std::size_t(FLast)] - FColumn[std::size_t(FFirst)] == FLast - FFirst;
  FColumns = OneToOne ? TColumns::OneToOne : TColumns::Mapped;
  FSpans.clear();
  for (int I = FFirst; I <= FLast && !OneToOne; ++I) {
    const int TileX = FColumn[std::size_t(I)] / TileSize;
    if (FSpans.empty() || FSpans.back().TileX != TileX)
      FSpans.push_back({TileX, I, I + 1});
    else
      FSpans.back().To = I + 1;
  }
}

// Inlined into the row loop: called apart, it made the 800 % repaint half as slow again.
[[gnu::always_inline]] inline void TIERenderer::PickRow(const TIEViewTransform& View, const TIEBitmap& Bitmap,
                                                       const TRect& Scr, int J, int Y, TIEPixel* Line) {
  // Tile by tile, asking for the next row's tile rows meanwhile, which no prefetcher would
  // guess. The tiles are looked up once per band of 64 rows.
  if (Y / TileSize != FBand) {
    FBand = Y / TileSize;
    FBases.resize(FSpans.size());
    for (std::size_t K = 0; K < FSpans.size(); ++K) FBases[K] = Bitmap.TileRow(FSpans[K].TileX, FBand * TileSize);
  }
  const int NextY = J + 1 < Scr.Height() ? View.YScr2Bmp(Scr.Top + J + 1) : -1;
  const bool Prefetch = NextY > Y && NextY < Bitmap.Height();
  const bool NextInBand = NextY / TileSize == FBand;
  const std::size_t RowAt = std::size_t(Y % TileSize) * TileSize;
  for (std::size_t K = 0; K < FSpans.size(); ++K) {
    const TSpan& S = FSpans[K];
    const TIEPixel* Tile = FBases[K] + RowAt;
    if (Prefetch) {
      const TIEPixel* Next =
          NextInBand ? FBases[K] + std::size_t(NextY % TileSize) * TileSize : Bitmap.TileRow(S.TileX, NextY);
      for (int P = 0; P < TileSize; P += 16) __builtin_prefetch(Next + P);
    }
    for (int I = S.From; I < S.To; ++I) Line[I] = Tile[unsigned(FColumn[std::size_t(I)]) % TileSize];
  }
}

namespace {
// The first and last line of a row: a rectangle of a dotted line is a few pixels wide.
void PrefetchRow(const unsigned char* Row, int Width) {
  __builtin_prefetch(Row, 1);
  __builtin_prefetch(Row + std::size_t(Width) * sizeof(TIEPixel) - 1, 1);
}
}  // namespace

void TIERenderer::Render(const TIEViewTransform& View, const TIEBitmap& Bitmap, const TIEStroke& Stroke,
                         TIEPyramid& Pyramid, const TRect& Scr, TIEPixel* Rows, std::ptrdiff_t Stride,
                         TIEPixel Background) {
  if (View.Zoom() < 100) {
    FZoomedOut.Render(View, Pyramid, Bitmap, &Stroke, Scr, Rows, Stride, Background);
    return;
  }
  PlanColumns(View, Bitmap, Scr);
  // The band's tiles belong to this bitmap as it is now.
  FBand = -1;
  const bool Unit = FColumns == TColumns::Unit;
  const int Row0 = View.YScr2Bmp(Scr.Top);
  const TRect Overlay = Stroke.Bounds();
  const TIEPixel* Previous = nullptr;
  int PreviousY = -1;
  bool Below = false;
  auto* const Bytes = reinterpret_cast<unsigned char*>(Rows);
  for (int J = 0; J < std::min(RowsAhead, Scr.Height()); ++J) PrefetchRow(Bytes + J * Stride, Scr.Width());
  for (int J = 0; J < Scr.Height(); ++J) {
    auto* Line = reinterpret_cast<TIEPixel*>(Bytes + J * Stride);
    // Rows of the target lie a page or more apart, where no prefetcher follows: a small
    // rectangle's rows are asked for a few ahead, so their misses overlap.
    if (J + RowsAhead < Scr.Height()) PrefetchRow(Bytes + (J + RowsAhead) * Stride, Scr.Width());
    // Rows never go up either: once below the image, the rest are too.
    const int Y = Below ? Bitmap.Height() : Unit ? Row0 + J : View.YScr2Bmp(Scr.Top + J);
    Below = Y >= Bitmap.Height();
    if (Y < 0 || Y >= Bitmap.Height() || FLast < FFirst) {
      FKernels.Fill(Line, Scr.Width(), Background);
      continue;
    }
    // Zoomed in, device rows that show the same bitmap row are copies of the first of them.
    if (Previous && Y == PreviousY) {
      std::memcpy(Line, Previous, std::size_t(Scr.Width()) * sizeof(TIEPixel));
      continue;
    }
    if (FFirst > 0) FKernels.Fill(Line, FFirst, Background);
    switch (FColumns) {
      case TColumns::Unit:
        ComposeRow(Bitmap, &Stroke, Y, FColumn0 + FFirst, FColumn0 + FLast + 1, Line + FFirst);
        break;
      case TColumns::OneToOne:
        ComposeRow(Bitmap, &Stroke, Y, FColumn[std::size_t(FFirst)], FColumn[std::size_t(FLast)] + 1, Line + FFirst);
        break;
      case TColumns::Mapped:
        if (Y < Overlay.Top || Y >= Overlay.Bottom) {
          PickRow(View, Bitmap, Scr, J, Y, Line);
        } else {
          // A row under the stroke: composed whole, then each column picks its pixel.
          const int X0 = FColumn[std::size_t(FFirst)];
          FSource.resize(std::size_t(FColumn[std::size_t(FLast)] + 1 - X0));
          ComposeRow(Bitmap, &Stroke, Y, X0, FColumn[std::size_t(FLast)] + 1, FSource.data());
          for (int I = FFirst; I <= FLast; ++I) Line[I] = FSource[std::size_t(FColumn[std::size_t(I)] - X0)];
        }
        break;
    }
    if (FLast + 1 < Scr.Width()) FKernels.Fill(Line + FLast + 1, Scr.Width() - FLast - 1, Background);
    Previous = Line;
    PreviousY = Y;
  }
}
