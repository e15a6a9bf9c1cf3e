// SPDX-License-Identifier: MIT
// A brush stroke kept apart from the bitmap until it is merged: per-tile coverage and colour,
// so starting, showing and merging a stroke cost what the stroke covers, not the image. A
// stroke of a few rows (a click's dab, each stamp of a dotted figure) is kept as those rows
// alone, and goes into the tiles only once it grows past them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "imageview/bitmap.h"

class TIEStroke {
 public:
  // Clears the stroke and fits it to a bitmap of that size. False when there was no memory to
  // fit it: the stroke then takes nothing, and its merge drops it.
  bool Reset(int BitmapWidth, int BitmapHeight);
  // Marks one pixel; pixels outside the bitmap are ignored.
  void Plot(int X, int Y, TIEPixel Pixel);
  // Marks pixel X0 + K of row Y for each bit K of Bits, as Plot does each.
  void PlotRow(int Y, int X0, std::uint64_t Bits, TIEPixel Pixel);
  bool IsEmpty() const { return FBounds.IsEmpty(); }
  TRect Bounds() const { return FBounds; }
  // Lays the stroke over pixels [X0, X1) of row Y, as the view shows it.
  void OverlayRow(int Y, int X0, int X1, TIEPixel* Row) const;
  // Writes the stroke into the bitmap, which reports what changed, and clears it. False when the
  // bitmap could not get the memory for its copies of shared tiles, or the stroke for a piece of
  // itself: the stroke is dropped whole then, and the bitmap's pixels are as they were.
  bool MergeInto(TIEBitmap& Bitmap);

 private:
  struct TStrokeTile {
    // A word a row, bit X % TileSize: a dab covers a few pixels of a few rows, and merging or
    // clearing reads only the rows the stroke reached.
    std::array<std::uint64_t, TileSize> Covered;
    std::array<TIEPixel, TileSize * TileSize> Pixels;
  };
  static_assert(TileSize == 64);
  // One PlotRow, its bits already inside the bitmap.
  struct TRun {
    int Y, X0;
    std::uint64_t Bits;
    TIEPixel Pixel;
  };
  // Runs kept before the stroke moves into the tiles: a stamp of a small brush is a few.
  static constexpr std::size_t KeptRuns = 32;
  // Writes Run into its tiles, which HasTiles made.
  void IntoTiles(const TRun& Run);
  // Makes the tiles Run lies in; false if one found no memory.
  bool HasTiles(const TRun& Run);
  void Clear();
  // Null when there is no memory for the tile: its part of the dab is left out.
  TStrokeTile* TileFor(std::size_t Index);
  // The rows [From, To) of tile Index that the stroke's bounds reach, relative to the tile.
  void RowsIn(std::size_t Index, int& From, int& To) const;
  // Tiles kept for the next strokes once this one is cleared; the rest are freed, so the buffer
  // holds what one stroke covers, not every tile ever painted.
  static constexpr std::size_t KeptTiles = 64;

  int FWidth = 0;
  int FHeight = 0;
  int FTilesAcross = 0;
  std::vector<std::unique_ptr<TStrokeTile>> FTiles;
  std::vector<std::size_t> FTouched;
  std::vector<std::unique_ptr<TStrokeTile>> FSpare;
  // While InTiles is false the stroke is these runs, in the order they were plotted.
  std::vector<TRun> FRuns;
  bool FInTiles = false;
  // A piece found no memory: the stroke takes nothing more and is dropped when it ends.
  bool FLost = false;
  TRect FBounds;
};

// The image as the view shows it at 100 %: the bitmap with the open stroke, if any, laid over it.
class TIEShownImage {
 public:
  TIEShownImage(const TIEBitmap& Bitmap, const TIEStroke* Stroke) : FBitmap(Bitmap), FStroke(Stroke) {}
  int Width() const { return FBitmap.Width(); }
  int Height() const { return FBitmap.Height(); }
  // Pixels [X0, X1) of row Y, inside the image.
  void ReadRow(int Y, int X0, int X1, TIEPixel* Out) const {
    FBitmap.ReadRow(Y, X0, X1, Out);
    // Most rows of a repaint lie beside a small stroke: no call for them.
    if (FStroke && Y >= FStroke->Bounds().Top && Y < FStroke->Bounds().Bottom) FStroke->OverlayRow(Y, X0, X1, Out);
  }

 private:
  const TIEBitmap& FBitmap;
  const TIEStroke* FStroke;
};
