// SPDX-License-Identifier: MIT
#include "imageview/brushtool.h"

#include <algorithm>
#include <random>

std::uint64_t TIEBrushToolInteraction::RandomSeed() {
  std::random_device Device;
  return std::uint64_t(Device()) << 32 | Device();
}

TRect TIEBrushToolInteraction::Discard() {
  FStrokeId = 0;
  TIEStroke& Stroke = FSurface.Stroke();
  const TRect Dropped = Stroke.Bounds();
  const TIEBitmap& Bitmap = FSurface.Bitmap();
  Stroke.Reset(Bitmap.Width(), Bitmap.Height());
  if (!Dropped.IsEmpty()) FSurface.Damage().Damaged(Dropped);
  return Dropped;
}

TRect TIEBrushToolInteraction::Dab(int BmpX, int BmpY, bool Report) {
  FLast = {BmpX, BmpY};
  TIEStroke& Stroke = FSurface.Stroke();
  const TIEDisc Disc(BrushSize);
  const TIEPixel Pixel = PixelOf(BrushColor);
  TRect Changed;
  PaintDabRows(BmpX, BmpY, Disc, BrushFill, SprayDensity, SprayGenerator, FSurface.Bitmap().Bounds(),
               [&](int Y, int X0, std::uint64_t Bits) {
                 Stroke.PlotRow(Y, X0, Bits, Pixel);
                 Changed = Changed.United({X0 + __builtin_ctzll(Bits), Y, X0 + 64 - __builtin_clzll(Bits), Y + 1});
               });
  if (Report && !Changed.IsEmpty()) FSurface.Damage().Damaged(Changed);
  return Changed;
}

TRect TIEBrushToolInteraction::Begin(int BmpX, int BmpY) {
  const TRect Dropped = Discard();
  FSurface.StrokeBegins();
  FStrokeId = FNextId++;
  return Dropped.United(Dab(BmpX, BmpY));
}

TRect TIEBrushToolInteraction::StartPainting(int BmpX, int BmpY) { return Begin(BmpX, BmpY); }

bool TIEBrushToolInteraction::Paints(int BmpX, int BmpY) const {
  const TIEDisc Disc(BrushSize);
  const TRect Reach = Disc.BoxAt(BmpX, BmpY).Intersected(FSurface.Bitmap().Bounds());
  if (Reach.IsEmpty()) return false;
  // The box can reach the bitmap with a corner the round dab leaves out. The dab covers some
  // bitmap pixel only if it covers the one nearest its centre.
  const int NearX = std::clamp(BmpX, Reach.Left, Reach.Right - 1);
  const int NearY = std::clamp(BmpY, Reach.Top, Reach.Bottom - 1);
  return Disc.Contains(NearX - BmpX, NearY - BmpY);
}

bool TIEBrushToolInteraction::BeginUserStroke(int BmpX, int BmpY) {
  if (!Paints(BmpX, BmpY)) return false;
  // Any open stroke is unmerged, so the entry holds the image from before this press.
  Begin(BmpX, BmpY);
  return true;
}

bool TIEBrushToolInteraction::BeginUserStrokeAlong(TPoint From, TPoint To, TPoint& Began) {
  const TIEDisc Disc(BrushSize);
  bool Found = false;
  // The same dabs a stroke begun at From would place, so paint starts where it would have.
  ForEachLineDab(From, To, std::max(1, Disc.Size / 4), Disc, FSurface.Bitmap().Bounds(), [&](int X, int Y) {
    if (Found || !Paints(X, Y)) return;
    Found = true;
    Began = {X, Y};
  });
  return Found && BeginUserStroke(Began.X, Began.Y);
}

TRect TIEBrushToolInteraction::AddToPainting(int BmpX, int BmpY) {
  if (!Painting()) return {};
  const TIEDisc Disc(BrushSize);
  // Dabs a quarter of the brush apart, at least a pixel: a continuous line at small sizes.
  const int Spacing = std::max(1, Disc.Size / 4);
  TRect Changed, Waiting;
  // A run's dabs overlap one another: reported together while they fit in a cell of the
  // damage, which would join them anyway, and not one by one.
  ForEachLineDab(FLast, {BmpX, BmpY}, Spacing, Disc, FSurface.Bitmap().Bounds(), [&](int X, int Y) {
    const TRect One = Dab(X, Y, false);
    Changed = Changed.United(One);
    const TRect Both = Waiting.United(One);
    if (Both.Width() > TIEDamage::Cell || Both.Height() > TIEDamage::Cell) {
      if (!Waiting.IsEmpty()) FSurface.Damage().Damaged(Waiting);
      Waiting = One;
    } else {
      Waiting = Both;
    }
  });
  if (!Waiting.IsEmpty()) FSurface.Damage().Damaged(Waiting);
  FLast = {BmpX, BmpY};
  return Changed;
}

TRect TIEBrushToolInteraction::EndPainting() {
  if (!Painting()) return {};
  FStrokeId = 0;
  TIEStroke& Stroke = FSurface.Stroke();
  const TRect Written = Stroke.Bounds();
  FSurface.MergeStroke();
  return Written;
}
