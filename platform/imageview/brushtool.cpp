// SPDX-License-Identifier: MIT
#include "imageview/brushtool.h"

#include <algorithm>
#include <limits>
#include <random>

std::uint64_t TIEBrushToolInteraction::RandomSeed() {
  std::random_device Device;
  return std::uint64_t(Device()) << 32 | Device();
}

const TIEDisc& TIEBrushToolInteraction::Disc() {
  if (BrushSize != FDiscSize) {
    FDisc = TIEDisc(BrushSize);
    FDiscSize = BrushSize;
  }
  return FDisc;
}

TRect TIEBrushToolInteraction::CancelPainting() {
  FStrokeId = 0;
  const TRect Dropped = FStroke.Bounds();
  // A stroke that found no memory to fit is fitted again at the next.
  FStroke.Reset(FBitmap.Width(), FBitmap.Height());
  if (!Dropped.IsEmpty()) FDamage.Damaged(Dropped);
  return Dropped;
}

namespace {
// A dab's rows into the stroke, with the box they cover.
struct TDabInto {
  TIEStroke& Stroke;
  TIEPixel Pixel;
  int Left = std::numeric_limits<int>::max(), Right = std::numeric_limits<int>::min();
  int Top = std::numeric_limits<int>::max(), Bottom = 0;
  static void Take(void* Context, const TIEDabRow* Rows, int Count) {
    TDabInto& Into = *static_cast<TDabInto*>(Context);
    // The rows come top down.
    Into.Top = std::min(Into.Top, Rows[0].Y);
    Into.Bottom = Rows[Count - 1].Y + 1;
    for (int I = 0; I < Count; ++I) {
      const TIEDabRow& Row = Rows[I];
      Into.Stroke.PlotRow(Row.Y, Row.X0, Row.Bits, Into.Pixel);
      Into.Left = std::min(Into.Left, Row.X0 + __builtin_ctzll(Row.Bits));
      Into.Right = std::max(Into.Right, Row.X0 + (64 - __builtin_clzll(Row.Bits)));
    }
  }
};
}  // namespace

TRect TIEBrushToolInteraction::Dab(int BmpX, int BmpY, bool Report) {
  FLast = {BmpX, BmpY};
  TDabInto Into{FStroke, PixelOf(BrushColor)};
  PaintDabRows({BmpX, BmpY}, {Disc(), BrushFill, SprayDensity}, SprayGenerator, FBitmap.Bounds(),
               {&TDabInto::Take, &Into});
  if (Into.Left >= Into.Right) return {};
  const TRect Changed(Into.Left, Into.Top, Into.Right, Into.Bottom);
  if (Report) FDamage.Damaged(Changed);
  return Changed;
}

TRect TIEBrushToolInteraction::StartPainting(int BmpX, int BmpY) {
  const TRect Dropped = CancelPainting();
  if (!FSurface.StrokeBegins()) return Dropped;
  FStrokeId = FNextId++;
  const TRect Painted = Dab(BmpX, BmpY);
  return Dropped.IsEmpty() ? Painted : Dropped.United(Painted);
}

bool TIEBrushToolInteraction::Paints(int BmpX, int BmpY) {
  const TIEDisc& Disc = this->Disc();
  const TRect Reach = Disc.BoxAt(BmpX, BmpY).Intersected(FBitmap.Bounds());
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
  StartPainting(BmpX, BmpY);
  return Painting();
}

bool TIEBrushToolInteraction::BeginUserStrokeAlong(TPoint From, TPoint To, TPoint& Began) {
  const TIEDisc& Disc = this->Disc();
  bool Found = false;
  // The same dabs a stroke begun at From would place, so paint starts where it would have.
  ForEachLineDab({From, To}, std::max(1, Disc.Size / 4), Disc, FBitmap.Bounds(), [&](int X, int Y) {
    if (Found || !Paints(X, Y)) return;
    Found = true;
    Began = {X, Y};
  });
  return Found && BeginUserStroke(Began.X, Began.Y);
}

TRect TIEBrushToolInteraction::AddToPainting(int BmpX, int BmpY) {
  if (!Painting()) return {};
  const TIEDisc& Disc = this->Disc();
  // Dabs a quarter of the brush apart, at least a pixel: a continuous line at small sizes.
  const int Spacing = std::max(1, Disc.Size / 4);
  TRect Changed;
  // Every dab of the run goes to the damage, which joins them: a few dozen in one call.
  std::size_t Waiting = 0;
  ForEachLineDab({FLast, {BmpX, BmpY}}, Spacing, Disc, FBitmap.Bounds(), [&](int X, int Y) {
    const TRect One = Dab(X, Y, false);
    if (One.IsEmpty()) return;
    if (Waiting == FRun.size()) {
      FDamage.DamagedRun(FRun.data(), Waiting);
      Waiting = 0;
    }
    FRun[Waiting++] = One;
    Changed = Changed.United(One);
  });
  if (Waiting) FDamage.DamagedRun(FRun.data(), Waiting);
  FLast = {BmpX, BmpY};
  return Changed;
}

TRect TIEBrushToolInteraction::EndPainting() {
  if (!Painting()) return {};
  FStrokeId = 0;
  const TRect Written = FStroke.Bounds();
  FSurface.MergeStroke();
  return Written;
}
