#include "imageview/brushtool.h"

#include <algorithm>
#include <random>

#include "imageview/viewcore.h"

std::uint64_t TIEBrushToolInteraction::RandomSeed() {
  std::random_device Device;
  return std::uint64_t(Device()) << 32 | Device();
}

TRect TIEBrushToolInteraction::Discard() {
  FStrokeId = 0;
  TIEBitmap* Bitmap = FOwner.CurrentBitmap();
  const TRect Dropped = FStroke.Reset(Bitmap ? Bitmap->Width() : 0, Bitmap ? Bitmap->Height() : 0);
  FOwner.StrokeChanged(Dropped);
  return Dropped;
}

TRect TIEBrushToolInteraction::Dab(int BmpX, int BmpY) {
  FLast = {BmpX, BmpY};
  const TIEBitmap* Bitmap = FOwner.CurrentBitmap();
  if (!Bitmap) return {};
  const TIEDisc Disc(BrushSize);
  const TIEPixel Pixel = PixelOf(BrushColor);
  TRect Changed;
  PaintDab(BmpX, BmpY, Disc, BrushFill, SprayDensity, SprayGenerator, Bitmap->Bounds(), [&](int X, int Y) {
    FStroke.Plot(X, Y, Pixel);
    Changed = Changed.United({X, Y, X + 1, Y + 1});
  });
  FOwner.StrokeChanged(Changed);
  return Changed;
}

void TIEBrushToolInteraction::RecordUndo() {
  if (FOwner.Proc->AutoUndo && FOwner.LayerOptions.Contains(loAutoUndoChangesByUser))
    FOwner.Proc->SaveUndo(ieuImage, true);
}

TRect TIEBrushToolInteraction::Begin(int BmpX, int BmpY) {
  const TRect Dropped = Discard();
  RecordUndo();
  FStrokeId = FNextId++;
  return Dropped.United(Dab(BmpX, BmpY));
}

TRect TIEBrushToolInteraction::StartPainting(int BmpX, int BmpY) {
  if (OnStartPainting) OnStartPainting(BmpX, BmpY);
  return Begin(BmpX, BmpY);
}

bool TIEBrushToolInteraction::BeginUserStroke(int BmpX, int BmpY) {
  const TIEBitmap* Bitmap = FOwner.CurrentBitmap();
  if (!Bitmap) return false;
  const TIEDisc Disc(BrushSize);
  const TRect Reach = Disc.BoxAt(BmpX, BmpY).Intersected(Bitmap->Bounds());
  if (Reach.IsEmpty()) return false;
  // The box can reach the bitmap with a corner the round dab leaves out. The dab covers some
  // bitmap pixel only if it covers the one nearest its centre.
  const int NearX = std::clamp(BmpX, Reach.Left, Reach.Right - 1);
  const int NearY = std::clamp(BmpY, Reach.Top, Reach.Bottom - 1);
  if (!Disc.Contains(NearX - BmpX, NearY - BmpY)) return false;
  // Any open stroke is unmerged, so the entry holds the image from before this press.
  Begin(BmpX, BmpY);
  return true;
}

TRect TIEBrushToolInteraction::AddToPainting(int BmpX, int BmpY) {
  const TIEBitmap* Bitmap = FOwner.CurrentBitmap();
  if (!Painting() || !Bitmap) return {};
  const TIEDisc Disc(BrushSize);
  // Dabs a quarter of the brush apart, at least a pixel: a continuous line at small sizes.
  const int Spacing = std::max(1, Disc.Size / 4);
  TRect Changed;
  // One repaint for the whole run, not one per dab.
  FOwner.LockUpdate();
  ForEachLineDab(FLast, {BmpX, BmpY}, Spacing, Disc, Bitmap->Bounds(),
                 [&](int X, int Y) { Changed = Changed.United(Dab(X, Y)); });
  FOwner.UnlockUpdate();
  FLast = {BmpX, BmpY};
  return Changed;
}

TRect TIEBrushToolInteraction::EndPainting() {
  TIEBitmap* Bitmap = FOwner.CurrentBitmap();
  if (!Painting() || !Bitmap) return {};
  FStrokeId = 0;
  return FStroke.MergeInto(*Bitmap);
}
