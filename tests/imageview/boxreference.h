// SPDX-License-Identifier: MIT
// The zoomed-out view worked out the plain way, pixel by pixel, from its definition: the image
// as shown at 100 %, its levels of rounded means, and the texels each device pixel covers.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "imageview/pyramid.h"

inline int Channel(TIEPixel P, int C) { return int(P >> (8 * C) & 0xFF); }

// The image as the view shows it at 100 %, and means of its pixels, computed the plain way.
class TBoxReference {
 public:
  // The image as shown at 100 %, row by row, and its levels up to Levels.
  TBoxReference(int Width, int Height, std::vector<TIEPixel> Pixels, int Levels = TIEPyramid::MaxLevel) {
    FSizes.push_back({Width, Height});
    FLevels.push_back(std::move(Pixels));
    // Each texel: the rounded mean of the texels below it that exist.
    for (int L = 1; L <= Levels; ++L) {
      FSizes.push_back({(FSizes[0].first + (1 << L) - 1) / (1 << L), (FSizes[0].second + (1 << L) - 1) / (1 << L)});
      std::vector<TIEPixel> Level(std::size_t(this->Width(L)) * std::size_t(this->Height(L)));
      for (int Y = 0; Y < this->Height(L); ++Y)
        for (int X = 0; X < this->Width(L); ++X)
          Level[std::size_t(Y) * std::size_t(this->Width(L)) + std::size_t(X)] = Mean(
              L - 1, 2 * X, std::min(2 * X + 2, this->Width(L - 1)), 2 * Y, std::min(2 * Y + 2, this->Height(L - 1)));
      FLevels.push_back(std::move(Level));
    }
  }
  TBoxReference(const TIEBitmap& Bitmap, const TIEStroke* Stroke)
      : TBoxReference(Bitmap.Width(), Bitmap.Height(), Shown(Bitmap, Stroke)) {}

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

  int Levels() const { return int(FLevels.size()) - 1; }
  int Width(int L) const { return FSizes[std::size_t(L)].first; }
  int Height(int L) const { return FSizes[std::size_t(L)].second; }
  TIEPixel Texel(int L, int X, int Y) const {
    return FLevels[std::size_t(L)][std::size_t(Y) * std::size_t(Width(L)) + std::size_t(X)];
  }

  // The rounded mean of texels [X0, X1) x [Y0, Y1) of level L, per channel.
  TIEPixel Mean(int L, int X0, int X1, int Y0, int Y1) const {
    TIEPixel Out = 0xFF000000;
    const int N = (X1 - X0) * (Y1 - Y0);
    for (int C = 0; C < 3; ++C) {
      int Sum = 0;
      for (int Y = Y0; Y < Y1; ++Y)
        for (int X = X0; X < X1; ++X) Sum += Channel(Texel(L, X, Y), C);
      Out |= TIEPixel((Sum + N / 2) / N) << (8 * C);
    }
    return Out;
  }

  // The level a zoom below 100 % draws from: the most halvings that leave a screen pixel at
  // least one texel across.
  static int LevelOf(double Zoom) {
    int L = 0;
    while (L < TIEPyramid::MaxLevel && std::pow(2.0, L + 1) <= 100 / Zoom) ++L;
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

 private:
  std::vector<std::pair<int, int>> FSizes;
  std::vector<std::vector<TIEPixel>> FLevels;
};
