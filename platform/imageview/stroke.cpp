// SPDX-License-Identifier: MIT
#include "imageview/stroke.h"

#include <algorithm>
#include <utility>

void TIEStroke::Clear() {
  for (std::size_t I : FTouched) {
    if (FSpare.size() < KeptTiles) {
      FTiles[I]->Covered.reset();
      FSpare.push_back(std::move(FTiles[I]));
    } else {
      FTiles[I].reset();
    }
  }
  FTouched.clear();
  FBounds = {};
}

void TIEStroke::Reset(int BitmapWidth, int BitmapHeight) {
  Clear();
  if (BitmapWidth != FWidth || BitmapHeight != FHeight) {
    FWidth = BitmapWidth;
    FHeight = BitmapHeight;
    FTilesAcross = (FWidth + TileSize - 1) / TileSize;
    FTiles.clear();
    FTiles.resize(std::size_t(FTilesAcross) * std::size_t((FHeight + TileSize - 1) / TileSize));
  }
}

void TIEStroke::Plot(int X, int Y, TIEPixel Pixel) {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return;
  const std::size_t Index = std::size_t(Y / TileSize) * FTilesAcross + std::size_t(X / TileSize);
  auto& Tile = FTiles[Index];
  if (!Tile) {
    // Only covered pixels are ever read, so a spare tile needs no clearing past its coverage.
    if (FSpare.empty()) {
      Tile = std::make_unique<TStrokeTile>();
    } else {
      Tile = std::move(FSpare.back());
      FSpare.pop_back();
    }
    FTouched.push_back(Index);
  }
  const std::size_t At = std::size_t(Y % TileSize) * TileSize + std::size_t(X % TileSize);
  Tile->Covered[At] = true;
  Tile->Pixels[At] = Pixel;
  FBounds = FBounds.United({X, Y, X + 1, Y + 1});
}

void TIEStroke::OverlayRow(int Y, int X0, int X1, TIEPixel* Row) const {
  if (Y < FBounds.Top || Y >= FBounds.Bottom) return;
  const int From = std::max(X0, FBounds.Left);
  const int To = std::min(X1, FBounds.Right);
  const std::size_t TileRow = std::size_t(Y / TileSize) * FTilesAcross;
  const std::size_t RowInTile = std::size_t(Y % TileSize) * TileSize;
  for (int X = From; X < To;) {
    const int TileX = X / TileSize;
    const int End = std::min(To, (TileX + 1) * TileSize);
    const auto& Tile = FTiles[TileRow + TileX];
    // Each pixel is tested alone: asking the whole tile first costs more than the row's tests.
    if (Tile) {
      for (int I = X; I < End; ++I) {
        const std::size_t At = RowInTile + std::size_t(I % TileSize);
        if (Tile->Covered[At]) Row[I - X0] = Tile->Pixels[At];
      }
    }
    X = End;
  }
}

void TIEStroke::MergeInto(TIEBitmap& Bitmap) {
  // A bitmap reallocated under an open stroke no longer matches it: drop the stroke.
  if (Bitmap.Width() != FWidth || Bitmap.Height() != FHeight) {
    Clear();
    return;
  }
  for (std::size_t Index : FTouched) {
    const auto& Src = *FTiles[Index];
    const int TileX = int(Index % std::size_t(FTilesAcross));
    const int TileY = int(Index / std::size_t(FTilesAcross));
    auto& Dst = Bitmap.MutableTile(TileX, TileY);
    // Only the covered pixels, found a word at a time: a spray covers few of the tile's.
    for (std::size_t At = Src.Covered._Find_first(); At < Src.Covered.size(); At = Src.Covered._Find_next(At))
      Dst.Pixels[At] = Src.Pixels[At];
  }
  const TRect Written = FBounds;
  Clear();
  Bitmap.Changed(Written);
}
