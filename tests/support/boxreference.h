// SPDX-License-Identifier: MIT
// The zoomed-out view worked out the plain way, pixel by pixel, from its definition: the image
// as shown at 100 %, its levels of rounded means, and the texels each device pixel covers.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "imageview/bitmap.h"
#include "imageview/stroke.h"
#include "imageview/viewtransform.h"

inline int Channel(TIEPixel P, int C) { return int(P >> (8 * C) & 0xFF); }

// The mean of some pixels, per channel and rounded half up: what every screen pixel of a zoomed-
// out view is, and every texel of a level.
class TChannelMean {
 public:
  void Add(TIEPixel P) {
    for (int C = 0; C < 3; ++C) FSum[C] += unsigned(Channel(P, C));
    ++FCount;
  }
  TIEPixel Mean() const {
    TIEPixel Out = 0xFF000000u;
    for (int C = 0; C < 3; ++C) Out |= TIEPixel((FSum[C] + FCount / 2) / FCount) << (8 * C);
    return Out;
  }

 private:
  unsigned FSum[3] = {0, 0, 0};
  unsigned FCount = 0;
};
inline TIEPixel ChannelMean(const std::vector<TIEPixel>& Of) {
  TChannelMean Sum;
  for (TIEPixel P : Of) Sum.Add(P);
  return Sum.Mean();
}

// The image as the view shows it at 100 %, and means of its pixels, computed the plain way.
class TBoxReference {
 public:
  // Levels above the image: the zoom's floor, 1 %, needs six.
  static constexpr int MaxLevel = 6;
  // Row(Y): the Width pixels of row Y of the image as shown at 100 %, kept alive by the caller.
  TBoxReference(int Width, int Height, std::function<const TIEPixel*(int)> Row)
      : FWidth(Width), FHeight(Height), FRow(std::move(Row)) {}
  // The image as shown at 100 %, row by row.
  TBoxReference(int Width, int Height, std::vector<TIEPixel> Pixels)
      : FWidth(Width), FHeight(Height), FOwned(std::move(Pixels)) {
    FRow = [this](int Y) { return FOwned.data() + std::size_t(Y) * std::size_t(FWidth); };
  }
  TBoxReference(const TIEBitmap& Bitmap, const TIEStroke* Stroke)
      : TBoxReference(Bitmap.Width(), Bitmap.Height(), Shown(Bitmap, Stroke)) {}
  // FRow may point into FOwned.
  TBoxReference(const TBoxReference&) = delete;
  TBoxReference& operator=(const TBoxReference&) = delete;

  static std::vector<TIEPixel> Shown(const TIEBitmap& Bitmap, const TIEStroke* Stroke) {
    std::vector<TIEPixel> Out(std::size_t(Bitmap.Width()) * std::size_t(Bitmap.Height()));
    for (int Y = 0; Y < Bitmap.Height(); ++Y)
      for (int X = 0; X < Bitmap.Width(); ++X) {
        TIEPixel P = Bitmap.PixelAt(X, Y);
        if (Stroke) Stroke->OverlayRow(Y, X, X + 1, &P);
        Out[std::size_t(Y) * std::size_t(Bitmap.Width()) + std::size_t(X)] = P;
      }
    return Out;
  }

  int Width(int L) const { return (FWidth + (1 << L) - 1) >> L; }
  int Height(int L) const { return (FHeight + (1 << L) - 1) >> L; }
  // Levels are worked out when first asked for.
  const TIEPixel* RowOf(int L, int Y) const {
    if (L == 0) return FRow(Y);
    Build(L);
    return FLevels[std::size_t(L - 1)].data() + std::size_t(Y) * std::size_t(Width(L));
  }
  TIEPixel Texel(int L, int X, int Y) const { return RowOf(L, Y)[X]; }

  // The rounded mean of texels [X0, X1) x [Y0, Y1) of level L, per channel.
  TIEPixel Mean(int L, int X0, int X1, int Y0, int Y1) const {
    TChannelMean Sum;
    for (int Y = Y0; Y < Y1; ++Y)
      for (int X = X0; X < X1; ++X) Sum.Add(RowOf(L, Y)[X]);
    return Sum.Mean();
  }

  // The level a zoom below 100 % draws from: the most halvings that leave a screen pixel at
  // least one texel across.
  static int LevelOf(double Zoom) {
    int L = 0;
    while (L < MaxLevel && std::pow(2.0, L + 1) <= 100 / Zoom) ++L;
    return L;
  }

  // The texels [X0, X1) x [Y0, Y1) of the level a screen pixel covers.
  struct TCover {
    int Level, X0, X1, Y0, Y1;
  };
  // From the bitmap column and row the screen pixel shows and those its right and lower
  // neighbours show; nothing when it shows no image.
  static bool Cover(int BX, int NextBX, int BY, int NextBY, int W, int H, int L, TCover& Out) {
    if (BX < 0 || BX >= W || BY < 0 || BY >= H) return false;
    const int S = 1 << L;
    const auto Span = [S](int From, int Next, int Size) {
      const int Begin = From / S;
      return std::pair{Begin, std::max(Begin + 1, std::min(Next / S, (Size + S - 1) / S))};
    };
    const auto [X0, X1] = Span(BX, NextBX, W);
    const auto [Y0, Y1] = Span(BY, NextBY, H);
    Out = {L, X0, X1, Y0, Y1};
    return true;
  }
  static bool CoverOf(const TIEViewTransform& T, int X, int Y, TCover& Out) {
    return Cover(T.XScr2Bmp(X), T.XScr2Bmp(X + 1), T.YScr2Bmp(Y), T.YScr2Bmp(Y + 1), T.BitmapWidth(), T.BitmapHeight(),
                 LevelOf(T.Zoom()), Out);
  }

  TIEPixel Screen(const TIEViewTransform& T, int X, int Y, TIEPixel Background) const {
    TCover C;
    if (!CoverOf(T, X, Y, C)) return Background;
    return Mean(C.Level, C.X0, C.X1, C.Y0, C.Y1);
  }

  // A device row of a view whose device columns map to Columns[0 .. n) (Columns[n] the column
  // after the last), its row to BY and the next device row to NextBY; Background beside the image.
  void ScreenRow(double Zoom, const std::vector<int>& Columns, int BY, int NextBY, TIEPixel Background,
                 TIEPixel* Out) const {
    if (Zoom >= 100) {
      const TIEPixel* Row = BY >= 0 && BY < FHeight ? RowOf(0, BY) : nullptr;
      for (std::size_t X = 0; X + 1 < Columns.size(); ++X)
        Out[X] = Row && Columns[X] >= 0 && Columns[X] < FWidth ? Row[Columns[X]] : Background;
      return;
    }
    const int L = LevelOf(Zoom);
    for (std::size_t X = 0; X + 1 < Columns.size(); ++X) {
      TCover C;
      Out[X] = Cover(Columns[X], Columns[X + 1], BY, NextBY, FWidth, FHeight, L, C)
                   ? Mean(C.Level, C.X0, C.X1, C.Y0, C.Y1)
                   : Background;
    }
  }

 private:
  // Each texel: the rounded mean of the texels below it that exist.
  void Build(int L) const {
    for (int K = int(FLevels.size()) + 1; K <= L; ++K) {
      std::vector<TIEPixel> Level(std::size_t(Width(K)) * std::size_t(Height(K)));
      for (int Y = 0; Y < Height(K); ++Y)
        for (int X = 0; X < Width(K); ++X)
          Level[std::size_t(Y) * std::size_t(Width(K)) + std::size_t(X)] =
              Mean(K - 1, 2 * X, std::min(2 * X + 2, Width(K - 1)), 2 * Y, std::min(2 * Y + 2, Height(K - 1)));
      FLevels.push_back(std::move(Level));
    }
  }

  int FWidth, FHeight;
  std::vector<TIEPixel> FOwned;
  std::function<const TIEPixel*(int)> FRow;
  mutable std::vector<std::vector<TIEPixel>> FLevels;
};
