// SPDX-License-Identifier: MIT
// A brush stroke kept apart from the bitmap until it is merged: per-tile coverage and colour,
// so starting, showing and merging a stroke cost what the stroke covers, not the image.
#pragma once

#include <bitset>
#include <memory>
#include <vector>

#include "imageview/bitmap.h"

class TIEStroke {
 public:
  // Clears the stroke and fits it to a bitmap of that size.
  void Reset(int BitmapWidth, int BitmapHeight);
  // Marks one pixel; pixels outside the bitmap are ignored.
  void Plot(int X, int Y, TIEPixel Pixel);
  bool IsEmpty() const { return FBounds.IsEmpty(); }
  TRect Bounds() const { return FBounds; }
  // Lays the stroke over pixels [X0, X1) of row Y, as the view shows it.
  void OverlayRow(int Y, int X0, int X1, TIEPixel* Row) const;
  // Writes the stroke into the bitmap, which reports what changed, and clears it.
  void MergeInto(TIEBitmap& Bitmap);

 private:
  struct TStrokeTile {
    std::bitset<TileSize * TileSize> Covered;
    std::array<TIEPixel, TileSize * TileSize> Pixels;
  };
  void Clear();
  // Tiles kept for the next strokes once this one is cleared; the rest are freed, so the buffer
  // holds what one stroke covers, not every tile ever painted.
  static constexpr std::size_t KeptTiles = 64;

  int FWidth = 0;
  int FHeight = 0;
  int FTilesAcross = 0;
  std::vector<std::unique_ptr<TStrokeTile>> FTiles;
  std::vector<std::size_t> FTouched;
  std::vector<std::unique_ptr<TStrokeTile>> FSpare;
  TRect FBounds;
};
