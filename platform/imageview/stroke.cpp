// SPDX-License-Identifier: MIT
#include "imageview/stroke.h"

#include <algorithm>
#include <new>
#include <utility>

void TIEStroke::RowsIn(std::size_t Index, int& From, int& To) const {
  const int Top = int(Index / std::size_t(FTilesAcross)) * TileSize;
  From = std::max(FBounds.Top - Top, 0);
  To = std::min(FBounds.Bottom - Top, TileSize);
}

namespace {
// Calls Piece(TileX, Bits) for each tile column that row bits from X0 (all inside the bitmap)
// reach, two at most, with the bits moved to where that tile keeps them.
template <class TPiece>
void ForEachTilePiece(int X0, std::uint64_t Bits, TPiece&& Piece) {
  while (Bits) {
    const int X = X0 + __builtin_ctzll(Bits);
    const int TileX = X / TileSize;
    const int Shift = TileX * TileSize - X0;  // the tile's first column, relative to X0
    Piece(TileX, Shift >= 0 ? Bits >> Shift : Bits << -Shift);
    // What is left lies in the next tile.
    const int Done = Shift + TileSize;
    Bits = Done >= 64 ? 0 : Bits >> Done << Done;
  }
}

// Without the room, a stroke keeps no runs, and a cleared stroke's tiles are freed, not kept.
template <class TVector>
void TryReserve(TVector& Vector, std::size_t Count) {
  try {
    Vector.reserve(Count);
  } catch (const std::bad_alloc&) {
  }
}
}  // namespace

void TIEStroke::Clear() {
  FRuns.clear();
  FInTiles = false;
  FLost = false;
  for (std::size_t I : FTouched) {
    // Room for the spares is made with the first tile, so clearing never allocates.
    if (FSpare.size() < std::min(FSpare.capacity(), KeptTiles)) {
      int From, To;
      RowsIn(I, From, To);
      std::fill(FTiles[I]->Covered.begin() + From, FTiles[I]->Covered.begin() + std::max(From, To), 0);
      FSpare.push_back(std::move(FTiles[I]));
    } else {
      FTiles[I].reset();
    }
  }
  FTouched.clear();
  FBounds = {};
}

bool TIEStroke::Reset(int BitmapWidth, int BitmapHeight) {
  // Every stamp of a dotted figure starts here, with the last one merged: nothing to clear.
  if (FBounds.IsEmpty() && !FLost && BitmapWidth == FWidth && BitmapHeight == FHeight) return true;
  Clear();
  if (BitmapWidth == FWidth && BitmapHeight == FHeight) return true;
  // Fitted to nothing until the tiles' places are had.
  FWidth = FHeight = FTilesAcross = 0;
  FTiles.clear();
  const int Across = (BitmapWidth + TileSize - 1) / TileSize;
  try {
    FTiles.resize(std::size_t(Across) * std::size_t((BitmapHeight + TileSize - 1) / TileSize));
  } catch (const std::bad_alloc&) {
    FLost = true;
    return false;
  }
  FWidth = BitmapWidth;
  FHeight = BitmapHeight;
  FTilesAcross = Across;
  return true;
}

TIEStroke::TStrokeTile* TIEStroke::TileFor(std::size_t Index) {
  auto& Tile = FTiles[Index];
  if (Tile) return Tile.get();
  // Listed before it exists, so a tile is never there without its entry: clearing finds it.
  try {
    FTouched.push_back(Index);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (FSpare.capacity() < KeptTiles) TryReserve(FSpare, KeptTiles);
  // Only covered pixels are ever read, so a spare tile needs no clearing past its coverage.
  if (FSpare.empty()) {
    Tile.reset(new (std::nothrow) TStrokeTile);
    if (!Tile) {
      FTouched.pop_back();
      return nullptr;
    }
    Tile->Covered.fill(0);
  } else {
    Tile = std::move(FSpare.back());
    FSpare.pop_back();
  }
  return Tile.get();
}

void TIEStroke::Plot(int X, int Y, TIEPixel Pixel) {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return;
  PlotRow(Y, X, 1, Pixel);
}

bool TIEStroke::HasTiles(const TRun& Run) {
  bool All = true;
  const std::size_t TileRow = std::size_t(Run.Y / TileSize) * FTilesAcross;
  ForEachTilePiece(Run.X0, Run.Bits, [&](int TileX, std::uint64_t) { All = All && TileFor(TileRow + std::size_t(TileX)); });
  return All;
}

inline void TIEStroke::IntoTiles(const TRun& Run) {
  const std::size_t RowAt = std::size_t(Run.Y % TileSize);
  const std::size_t TileRow = std::size_t(Run.Y / TileSize) * FTilesAcross;
  ForEachTilePiece(Run.X0, Run.Bits, [&](int TileX, std::uint64_t Mine) {
    TStrokeTile* Tile = TileFor(TileRow + std::size_t(TileX));
    // The stroke is dropped whole then, so the pieces of the run written already do no harm.
    if (!Tile) {
      FLost = true;
      return;
    }
    Tile->Covered[RowAt] |= Mine;
    for (; Mine; Mine &= Mine - 1) Tile->Pixels[RowAt * TileSize + std::size_t(__builtin_ctzll(Mine))] = Run.Pixel;
  });
}

void TIEStroke::PlotRow(int Y, int X0, std::uint64_t Bits, TIEPixel Pixel) {
  if (Y < 0 || Y >= FHeight || FLost) return;
  // Only the bits inside the bitmap.
  if (X0 < 0) Bits = X0 <= -64 ? 0 : Bits >> -X0 << -X0;
  if ((long long)X0 + 64 > FWidth) Bits = (long long)FWidth - X0 <= 0 ? 0 : Bits & (~std::uint64_t(0) >> (64 - (FWidth - X0)));
  if (Bits == 0) return;
  const int Left = X0 + __builtin_ctzll(Bits);
  const int Right = X0 + 64 - __builtin_clzll(Bits);
  FBounds = FBounds.United({Left, Y, Right, Y + 1});
  const TRun Run{Y, X0, Bits, Pixel};
  if (!FInTiles) {
    if (FRuns.size() < KeptRuns) {
      // Room for all of them at the first: without it, the stroke goes into tiles at once.
      if (FRuns.capacity() < KeptRuns) TryReserve(FRuns, KeptRuns);
      if (FRuns.size() < FRuns.capacity()) {
        FRuns.push_back(Run);
        return;
      }
    }
    // Every tile they need first: writing them relies on it.
    const auto HasItsTiles = [this](const TRun& Kept) { return HasTiles(Kept); };
    if (!HasTiles(Run) || !std::all_of(FRuns.begin(), FRuns.end(), HasItsTiles)) {
      FLost = true;
      return;
    }
    FInTiles = true;
    for (const TRun& Kept : FRuns) IntoTiles(Kept);
    FRuns.clear();
  }
  IntoTiles(Run);
}

void TIEStroke::OverlayRow(int Y, int X0, int X1, TIEPixel* Row) const {
  if (Y < FBounds.Top || Y >= FBounds.Bottom) return;
  if (!FInTiles) {
    for (const TRun& Run : FRuns) {
      if (Run.Y != Y) continue;
      for (std::uint64_t Bits = Run.Bits; Bits; Bits &= Bits - 1) {
        const int X = Run.X0 + __builtin_ctzll(Bits);
        if (X >= X0 && X < X1) Row[X - X0] = Run.Pixel;
      }
    }
    return;
  }
  const int From = std::max(X0, FBounds.Left);
  const int To = std::min(X1, FBounds.Right);
  const std::size_t TileRow = std::size_t(Y / TileSize) * FTilesAcross;
  const std::size_t RowInTile = std::size_t(Y % TileSize) * TileSize;
  for (int X = From; X < To;) {
    const int TileX = X / TileSize;
    const int End = std::min(To, (TileX + 1) * TileSize);
    const auto& Tile = FTiles[TileRow + TileX];
    if (Tile) {
      // The row's covered pixels in [X, End), a bit at a time.
      const int Lo = X % TileSize, Hi = Lo + (End - X);
      std::uint64_t Bits = Tile->Covered[RowInTile / TileSize] >> Lo;
      if (Hi - Lo < TileSize) Bits &= (std::uint64_t(1) << (Hi - Lo)) - 1;
      for (; Bits; Bits &= Bits - 1) {
        const int I = Lo + __builtin_ctzll(Bits);
        Row[X - Lo + I - X0] = Tile->Pixels[RowInTile + std::size_t(I)];
      }
    }
    X = End;
  }
}

bool TIEStroke::MergeInto(TIEBitmap& Bitmap) {
  // Part of it is missing: all of it or none.
  if (FLost) {
    Clear();
    return false;
  }
  // A bitmap reallocated under an open stroke no longer matches it: drop the stroke.
  if (Bitmap.Width() != FWidth || Bitmap.Height() != FHeight) {
    Clear();
    return true;
  }
  // Every tile written on is made the bitmap's own first, so a copy that finds no memory stops
  // the merge before any pixel changes.
  // The runs' tiles in the order their pieces come, each looked up once: a stamp's runs share
  // one or two.
  TIETile* Pieces[2 * KeptRuns];
  std::size_t Count = 0;
  try {
    int LastX = -1, LastY = -1;
    for (const TRun& Run : FRuns) {
      // A run's bits lie in one tile or two side by side, as ForEachTilePiece hands them out.
      const int First = (Run.X0 + __builtin_ctzll(Run.Bits)) / TileSize;
      const int Last = (Run.X0 + 63 - __builtin_clzll(Run.Bits)) / TileSize;
      for (int TileX = First; TileX <= Last; ++TileX, ++Count) {
        if (TileX == LastX && Run.Y / TileSize == LastY) {
          Pieces[Count] = Pieces[Count - 1];
          continue;
        }
        LastX = TileX;
        LastY = Run.Y / TileSize;
        Pieces[Count] = &Bitmap.MutableTile(LastX, LastY);
      }
    }
    for (std::size_t Index : FTouched)
      Bitmap.MutableTile(int(Index % std::size_t(FTilesAcross)), int(Index / std::size_t(FTilesAcross)));
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  // Once a tile is the bitmap's own, later copies of other tiles leave it where it is.
  Count = 0;
  for (const TRun& Run : FRuns) {
    const std::size_t RowAt = std::size_t(Run.Y % TileSize) * TileSize;
    ForEachTilePiece(Run.X0, Run.Bits, [&](int, std::uint64_t Mine) {
      TIEPixel* Dst = Pieces[Count++]->Pixels.data() + RowAt;
      for (; Mine; Mine &= Mine - 1) Dst[__builtin_ctzll(Mine)] = Run.Pixel;
    });
  }
  for (std::size_t Index : FTouched) {
    const auto& Src = *FTiles[Index];
    const int TileX = int(Index % std::size_t(FTilesAcross));
    const int TileY = int(Index / std::size_t(FTilesAcross));
    auto& Dst = Bitmap.MutableTile(TileX, TileY);
    // Only the covered pixels of the rows the stroke reached: a spray covers few of the tile's.
    int From, To;
    RowsIn(Index, From, To);
    for (int R = From; R < To; ++R)
      for (std::uint64_t Bits = Src.Covered[std::size_t(R)]; Bits; Bits &= Bits - 1) {
        const std::size_t At = std::size_t(R) * TileSize + std::size_t(__builtin_ctzll(Bits));
        Dst.Pixels[At] = Src.Pixels[At];
      }
  }
  const TRect Written = FBounds;
  Clear();
  Bitmap.Changed(Written);
  return true;
}
