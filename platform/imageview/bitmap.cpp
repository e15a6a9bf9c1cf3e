#include "imageview/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TColor TCanvas::Pixel(int X, int Y) const { return FBitmap.Pixel(X, Y); }

void TCanvas::SetPixel(int X, int Y, TColor Color) { FBitmap.SetPixel(X, Y, Color); }

TIEBitmap::TIEBitmap() : Canvas(&FCanvas), FCanvas(*this) {}

void TIEBitmap::Allocate(int ImageWidth, int ImageHeight, TIEPixelFormat ImagePixelFormat, double FillValue,
                         int AlphaValue) {
  FWidth = std::max(0, ImageWidth);
  FHeight = std::max(0, ImageHeight);
  FPixelFormat = ImagePixelFormat;
  FAlphaValue = AlphaValue;
  FTilesAcross = (FWidth + TileSize - 1) / TileSize;
  FTilesDown = (FHeight + TileSize - 1) / TileSize;
  // One black tile shared by all: allocating costs memory only where the image is later drawn on.
  auto Black = std::make_shared<TIETile>();
  Black->Pixels.fill(0);
  FTiles.assign(std::size_t(FTilesAcross) * FTilesDown, Black);
  if (FillValue >= 0)
    Fill(FillValue);
  else
    Changed(Bounds());
}

void TIEBitmap::Fill(double Value) {
  const long long Truncated = std::isfinite(Value) ? static_cast<long long>(std::clamp(Value, -1e18, 1e18)) : 0;
  auto Tile = std::make_shared<TIETile>();
  Tile->Pixels.fill(PixelOf(TColor(std::uint32_t(Truncated) & 0xFFFFFF)));
  std::fill(FTiles.begin(), FTiles.end(), Tile);
  Changed(Bounds());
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

void TIEBitmap::ReadRow(int Y, int X0, int X1, TIEPixel* Out) const {
  const std::size_t RowInTile = std::size_t(Y % TileSize) * TileSize;
  const std::size_t TileRow = std::size_t(Y / TileSize) * FTilesAcross;
  for (int X = X0; X < X1;) {
    const int TileX = X / TileSize;
    const int End = std::min(X1, (TileX + 1) * TileSize);
    const TIEPixel* Src = FTiles[TileRow + TileX]->Pixels.data() + RowInTile + (X % TileSize);
    std::memcpy(Out, Src, std::size_t(End - X) * sizeof(TIEPixel));
    Out += End - X;
    X = End;
  }
}

TIETile& TIEBitmap::MutableTile(int TileX, int TileY) {
  auto& Tile = FTiles[std::size_t(TileY) * FTilesAcross + std::size_t(TileX)];
  if (Tile.use_count() > 1) Tile = std::make_shared<TIETile>(*Tile);
  return *Tile;
}

TIEBitmapSnapshot TIEBitmap::Snapshot() const {
  TIEBitmapSnapshot S;
  S.FWidth = FWidth;
  S.FHeight = FHeight;
  S.FTiles = FTiles;
  return S;
}

TRect TIEBitmap::TileRect(std::size_t Index) const {
  const int X = int(Index % std::size_t(FTilesAcross)) * TileSize;
  const int Y = int(Index / std::size_t(FTilesAcross)) * TileSize;
  return TRect(X, Y, X + TileSize, Y + TileSize).Intersected(Bounds());
}

TRect TIEBitmap::Restore(const TIEBitmapSnapshot& From) {
  TRect Area;
  if (From.FWidth != FWidth || From.FHeight != FHeight) {
    Area = Bounds().United({0, 0, From.FWidth, From.FHeight});
    FWidth = From.FWidth;
    FHeight = From.FHeight;
    FTilesAcross = (FWidth + TileSize - 1) / TileSize;
    FTilesDown = (FHeight + TileSize - 1) / TileSize;
  } else {
    // Tiles never written since the snapshot are the same objects: only the others need a repaint.
    for (std::size_t I = 0; I < FTiles.size(); ++I)
      if (FTiles[I] != From.FTiles[I]) Area = Area.United(TileRect(I));
  }
  FTiles = From.FTiles;
  Changed(Area);
  return Area;
}
