// SPDX-License-Identifier: MIT
// The layer bitmap: 24-bit pixels in square tiles shared copy-on-write, and the tiles in square
// blocks shared the same way, so an undo snapshot costs one pointer per block (a 7680 x 4320
// image has 135) and a write copies only the blocks and tiles it touches.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "imageview/damage.h"
#include "imageview/ietypes.h"
#include "imageview/sizes.h"

class TIEBitmap;

constexpr TIEPixel PixelOf(TColor C) {
  return 0xFF000000u | TIEPixel(C.R()) << 16 | TIEPixel(C.G()) << 8 | TIEPixel(C.B());
}
constexpr TColor ColorOf(TIEPixel P) { return TColor::FromRGB(int(P >> 16) & 0xFF, int(P >> 8) & 0xFF, int(P) & 0xFF); }

// Drawing on a bitmap, pixel by pixel.
class TCanvas {
 public:
  explicit TCanvas(TIEBitmap& Bitmap) : FBitmap(Bitmap) {}
  TColor Pixel(int X, int Y) const;
  void SetPixel(int X, int Y, TColor Color);

 private:
  TIEBitmap& FBitmap;
};


struct TIETile {
  std::array<TIEPixel, TileSize * TileSize> Pixels;
};

// Tiles in a block, across and down.
constexpr int BlockTiles = 8;

struct TIETileBlock {
  std::array<std::shared_ptr<TIETile>, BlockTiles * BlockTiles> Tiles;
};

// Tiles the bitmap and its snapshots let go of, kept for its next copies: a step that writes on
// a few tiles the undo level shares copies each, and the level it pushes out frees as many, so
// the memory goes round without the allocator's bins. A bitmap, its snapshots and their tiles
// are used from one thread at a time.
class TIETilePool;

// The image as it was when taken; restoring it puts back exactly those pixels.
class TIEBitmapSnapshot {
 private:
  friend class TIEBitmap;
  int FWidth = 0;
  int FHeight = 0;
  std::vector<std::shared_ptr<TIETileBlock>> FBlocks;
};

class TIEBitmap {
 public:
  TIEBitmap();
  TIEBitmap(const TIEBitmap&) = delete;
  TIEBitmap& operator=(const TIEBitmap&) = delete;

  // FillValue below 0 leaves the pixels black; AlphaValue is kept, a 24-bit bitmap has no alpha.
  // Each returns false when there was no memory for it, the bitmap then as it was.
  bool Allocate(int ImageWidth, int ImageHeight, TIEPixelFormat ImagePixelFormat = ie24RGB, double FillValue = 0,
                int AlphaValue = 255);
  // The value is truncated to a colour ($BBGGRR).
  bool Fill(double Value);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  TIEPixelFormat PixelFormat() const { return FPixelFormat; }
  int AlphaValue() const { return FAlphaValue; }
  TRect Bounds() const { return {0, 0, FWidth, FHeight}; }

  TColor Pixel(int X, int Y) const { return ColorOf(PixelAt(X, Y)); }
  void SetPixel(int X, int Y, TColor Color);
  TIEPixel PixelAt(int X, int Y) const;
  // Copies pixels [X0, X1) of row Y, which must lie inside the bitmap. Inline: a repaint of a
  // dotted figure reads thousands of rows a few pixels long.
  inline void ReadRow(int Y, int X0, int X1, TIEPixel* Out) const;
  // The tile at that tile position, copied first if a snapshot shares it.
  TIETile& MutableTile(int TileX, int TileY);

  TIEBitmapSnapshot Snapshot() const;
  // Takes the snapshot's blocks: one moved in costs no memory, so a restore cannot fail.
  void Restore(TIEBitmapSnapshot From);

  int TilesAcross() const { return (FWidth + TileSize - 1) / TileSize; }
  int TilesDown() const { return (FHeight + TileSize - 1) / TileSize; }

  // Told of every change, with the rectangle it touched.
  TIEDamageSink* DamageSink = nullptr;
  void Changed(const TRect& Area) const {
    if (DamageSink && !Area.IsEmpty()) DamageSink->Damaged(Area);
  }

  TCanvas* const Canvas;

 private:
  const TIETile& TileAt(int X, int Y) const { return *Tile(X / TileSize, Y / TileSize); }
  const std::shared_ptr<TIETile>& Tile(int TileX, int TileY) const {
    return FBlocks[std::size_t(TileY / BlockTiles) * std::size_t(FBlocksAcross) + std::size_t(TileX / BlockTiles)]
        ->Tiles[std::size_t(TileY % BlockTiles) * BlockTiles + std::size_t(TileX % BlockTiles)];
  }
  // The size alone: the blocks are the caller's to fit.
  void SetSize(int Width, int Height);
  // A block of one tile from the pool, holding Pixel everywhere, shared by all its places.
  std::shared_ptr<TIETileBlock> NewBlock(TIEPixel Pixel);
  // A tile from the pool holding a copy of From.
  std::shared_ptr<TIETile> NewTile(const TIETile& From);

  int FWidth = 0;
  int FHeight = 0;
  int FBlocksAcross = 0;
  TIEPixelFormat FPixelFormat = ie24RGB;
  int FAlphaValue = 255;
  std::vector<std::shared_ptr<TIETileBlock>> FBlocks;
  // Shared with every tile allocated from it, which may outlive the bitmap in a snapshot.
  std::shared_ptr<TIETilePool> FPool;
  TCanvas FCanvas;
};

inline void TIEBitmap::ReadRow(int Y, int X0, int X1, TIEPixel* Out) const {
  // Everything here is inside the bitmap, so unsigned: a repaint calls this for every row.
  const std::size_t TileY = std::size_t(Y) / TileSize;
  const std::size_t RowInTile = std::size_t(Y) % TileSize * TileSize;
  const auto* BlockRow = FBlocks.data() + TileY / BlockTiles * std::size_t(FBlocksAcross);
  const std::size_t InBlock = TileY % BlockTiles * BlockTiles;
  for (std::size_t X = std::size_t(X0); X < std::size_t(X1);) {
    const std::size_t TileX = X / TileSize;
    const std::size_t End = std::min(std::size_t(X1), (TileX + 1) * TileSize);
    const TIEPixel* Src =
        BlockRow[TileX / BlockTiles]->Tiles[InBlock + TileX % BlockTiles]->Pixels.data() + RowInTile + X % TileSize;
    if (End - X == TileSize) {
      // A whole tile row: a fixed-length loop the compiler turns into wide moves, not a call.
      for (std::size_t I = 0; I < TileSize; ++I) Out[I] = Src[I];
    } else {
      std::memcpy(Out, Src, (End - X) * sizeof(TIEPixel));
    }
    Out += End - X;
    X = End;
  }
}
