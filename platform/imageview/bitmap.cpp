// SPDX-License-Identifier: MIT
#include "imageview/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

TColor TCanvas::Pixel(int X, int Y) const { return FBitmap.Pixel(X, Y); }

void TCanvas::SetPixel(int X, int Y, TColor Color) { FBitmap.SetPixel(X, Y, Color); }

class TIETilePool {
 public:
  // Room for every tile kept, so that letting go of one never allocates.
  TIETilePool() { FFree.reserve(Kept); }
  TIETilePool(const TIETilePool&) = delete;
  TIETilePool& operator=(const TIETilePool&) = delete;
  ~TIETilePool() {
    for (void* P : FFree) ::operator delete(P, FBytes);
  }
  // Every tile is the same allocation, the shared pointer's count with the tile after it.
  void* Take(std::size_t Bytes) {
    if (Bytes == FBytes && !FFree.empty()) {
      void* P = FFree.back();
      FFree.pop_back();
      return P;
    }
    return ::operator new(Bytes);
  }
  void Give(void* P, std::size_t Bytes) {
    if (FBytes == 0) FBytes = Bytes;
    if (Bytes == FBytes && FFree.size() < Kept) {
      FFree.push_back(P);
      return;
    }
    ::operator delete(P, Bytes);
  }

 private:
  // A megabyte: more than a click or a drag's step writes on; past it, memory goes back to the
  // allocator, so the pool never holds more than one step's worth of old tiles.
  static constexpr std::size_t Kept = 64;
  std::size_t FBytes = 0;
  std::vector<void*> FFree;
};

namespace {
template <class T>
struct TPoolAllocator {
  using value_type = T;
  explicit TPoolAllocator(std::shared_ptr<TIETilePool> APool) : Pool(std::move(APool)) {}
  template <class U>
  TPoolAllocator(const TPoolAllocator<U>& Other) : Pool(Other.Pool) {}
  T* allocate(std::size_t N) { return static_cast<T*>(Pool->Take(N * sizeof(T))); }
  void deallocate(T* P, std::size_t N) { Pool->Give(P, N * sizeof(T)); }
  template <class U>
  bool operator==(const TPoolAllocator<U>& Other) const {
    return Pool == Other.Pool;
  }
  std::shared_ptr<TIETilePool> Pool;
};
static_assert(alignof(TIETile) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}  // namespace

TIEBitmap::TIEBitmap() : Canvas(&FCanvas), FPool(std::make_shared<TIETilePool>()), FCanvas(*this) {}

std::shared_ptr<TIETileBlock> TIEBitmap::NewBlock(TIEPixel Pixel) {
  auto Tile = std::allocate_shared<TIETile>(TPoolAllocator<TIETile>(FPool));
  Tile->Pixels.fill(Pixel);
  auto Block = std::make_shared<TIETileBlock>();
  Block->Tiles.fill(Tile);
  return Block;
}

std::shared_ptr<TIETile> TIEBitmap::NewTile(const TIETile& From) {
  return std::allocate_shared<TIETile>(TPoolAllocator<TIETile>(FPool), From);
}

namespace {
TIEPixel FillPixel(double Value) {
  const long long Truncated = std::isfinite(Value) ? static_cast<long long>(std::clamp(Value, -1e18, 1e18)) : 0;
  return PixelOf(TColor(std::uint32_t(Truncated) & 0xFFFFFF));
}

std::size_t BlocksFor(int Width, int Height) {
  constexpr int Span = TileSize * BlockTiles;
  const auto Blocks = [](int Pixels) { return std::size_t((Pixels + Span - 1) / Span); };
  return Blocks(Width) * Blocks(Height);
}
}  // namespace

bool TIEBitmap::Allocate(int ImageWidth, int ImageHeight, TIEPixelFormat ImagePixelFormat, double FillValue,
                         int AlphaValue) {
  const int Width = std::max(0, ImageWidth), Height = std::max(0, ImageHeight);
  // The whole new image before anything changes. One tile shared by all: allocating costs memory
  // only where the image is later drawn on.
  std::vector<std::shared_ptr<TIETileBlock>> Blocks;
  try {
    Blocks.assign(BlocksFor(Width, Height), NewBlock(FillValue >= 0 ? FillPixel(FillValue) : PixelOf(TColor(0))));
  } catch (const std::bad_alloc&) {
    return false;
  }
  SetSize(Width, Height);
  FBlocks.swap(Blocks);
  FPixelFormat = ImagePixelFormat;
  FAlphaValue = AlphaValue;
  Changed(Bounds());
  return true;
}

bool TIEBitmap::Fill(double Value) {
  std::shared_ptr<TIETileBlock> Block;
  try {
    Block = NewBlock(FillPixel(Value));
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::fill(FBlocks.begin(), FBlocks.end(), Block);
  Changed(Bounds());
  return true;
}

TIEPixel TIEBitmap::PixelAt(int X, int Y) const {
  if (!Bounds().Contains(X, Y)) return 0;
  return TileAt(X, Y).Pixels[std::size_t(Y % TileSize) * TileSize + std::size_t(X % TileSize)];
}

void TIEBitmap::SetPixel(int X, int Y, TColor Color) {
  if (!Bounds().Contains(X, Y)) return;
  MutableTile(X / TileSize, Y / TileSize).Pixels[std::size_t(Y % TileSize) * TileSize + std::size_t(X % TileSize)] =
      PixelOf(Color);
  Changed({X, Y, X + 1, Y + 1});
}

TIETile& TIEBitmap::MutableTile(int TileX, int TileY) {
  auto& Block =
      FBlocks[std::size_t(TileY / BlockTiles) * std::size_t(FBlocksAcross) + std::size_t(TileX / BlockTiles)];
  // A block shared with a snapshot is copied first; its tiles are then shared, and copied below.
  if (Block.use_count() > 1) Block = std::make_shared<TIETileBlock>(*Block);
  auto& Tile = Block->Tiles[std::size_t(TileY % BlockTiles) * BlockTiles + std::size_t(TileX % BlockTiles)];
  if (Tile.use_count() > 1) Tile = NewTile(*Tile);
  return *Tile;
}

void TIEBitmap::SetSize(int Width, int Height) {
  FWidth = Width;
  FHeight = Height;
  FBlocksAcross = (TilesAcross() + BlockTiles - 1) / BlockTiles;
}

TIEBitmapSnapshot TIEBitmap::Snapshot() const {
  TIEBitmapSnapshot S;
  S.FWidth = FWidth;
  S.FHeight = FHeight;
  S.FBlocks = FBlocks;
  return S;
}

void TIEBitmap::Restore(TIEBitmapSnapshot From) {
  TRect Area;
  if (From.FWidth != FWidth || From.FHeight != FHeight) {
    Area = Bounds().United({0, 0, From.FWidth, From.FHeight});
    SetSize(From.FWidth, From.FHeight);
  } else {
    // Blocks and tiles never written since the snapshot are the same objects: only the others
    // need a repaint.
    for (std::size_t B = 0; B < FBlocks.size(); ++B) {
      if (FBlocks[B] == From.FBlocks[B]) continue;
      const int BX = int(B % std::size_t(FBlocksAcross)) * BlockTiles;
      const int BY = int(B / std::size_t(FBlocksAcross)) * BlockTiles;
      for (int I = 0; I < BlockTiles * BlockTiles; ++I)
        if (FBlocks[B]->Tiles[std::size_t(I)] != From.FBlocks[B]->Tiles[std::size_t(I)]) {
          const int X = (BX + I % BlockTiles) * TileSize, Y = (BY + I / BlockTiles) * TileSize;
          Area = Area.United(TRect(X, Y, X + TileSize, Y + TileSize).Intersected(Bounds()));
        }
    }
  }
  FBlocks.swap(From.FBlocks);
  Changed(Area);
}
