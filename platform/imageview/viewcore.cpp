// SPDX-License-Identifier: MIT
#include "imageview/viewcore.h"

#include <new>
#include <stdexcept>

TIEViewCore::TIEViewCore() : Proc(*FLayer.Bitmap), BrushTool(static_cast<TIEPaintSurface&>(*this)) {
  FLayer.Bitmap->DamageSink = this;
}

void TIEViewCore::SetViewSize(int Width, int Height) {
  FTransform.SetViewSize(Width, Height);
  DamageAll();
}

void TIEViewCore::SetZoom(double Percent) {
  FTransform.SetZoom(Percent);
  DamageAll();
}

void TIEViewCore::ZoomSteps(int Steps, int Percent) {
  FTransform.ZoomSteps(Steps, Percent);
  DamageAll();
}

bool TIEViewCore::StrokeBegins() {
  const bool Begins =
      !(Proc.AutoUndo && LayerOptions.Contains(loAutoUndoChangesByUser)) || Proc.SaveUndo(ieuImage, true);
  FBatchFailed = FBatchFailed || (!Begins && Locked());
  return Begins;
}

void TIEViewCore::MergeStroke() {
  // The view shows the open stroke over the bitmap: merged, the same pixels show, so the
  // bitmap's report of what the merge wrote needs no repaint.
  const TRect Shown = FStroke.Bounds();
  bool Merged = false;
  FMerging = true;
  // Once a stroke of the batch is dropped, so are the rest.
  if (FBatchFailed)
    FStroke.Reset(FLayer.Bitmap->Width(), FLayer.Bitmap->Height());
  else
    Merged = FStroke.MergeInto(*FLayer.Bitmap);
  FMerging = false;
  if (Merged) return;
  FBatchFailed = Locked();
  // Dropped for want of memory: the image shows again as it was.
  Damaged(Shown);
}

void TIEViewCore::Damaged(const TRect& Bmp) { DamagedRun(&Bmp, 1); }

void TIEViewCore::DamagedRun(const TRect* Bmp, std::size_t Count) {
  if (FMerging) return;
  const TIEBitmap& Image = *FLayer.Bitmap;
  if (!Fitted()) {
    Fit();
    DamageAll();
    return;
  }
  try {
    for (std::size_t I = 0; I < Count; ++I) FPyramid.Changed({Image, &FStroke}, Bmp[I]);
    FPending.AddRun(Bmp, Count);
  } catch (const std::bad_alloc&) {
    // Levels half carried up are dropped, to be built again when shown; the whole view repaints.
    FPyramid.Reset(Image.Width(), Image.Height());
    FPendingAll = true;
  }
  Waiting();
}

bool TIEViewCore::Fit() {
  const TIEBitmap& Image = *FLayer.Bitmap;
  // A new size moves everything. The transform follows once the damage grid and the pyramid
  // have their memory: until then nothing is shown, and each damage and paint tries again.
  try {
    FPending.SetBounds(Image.Width(), Image.Height());
    FPyramid.Reset(Image.Width(), Image.Height());
  } catch (const std::bad_alloc&) {
    return false;
  }
  FTransform.SetBitmapSize(Image.Width(), Image.Height());
  return true;
}

bool TIEViewCore::Render(const TRect& Scr, TIEPixel* Rows, std::ptrdiff_t Stride, TIEPixel Background) {
  if (!Fitted() && !Fit()) return false;
  try {
    FRenderer.Render(FTransform, {Bitmap(), &FStroke}, FPyramid, Scr, {Rows, Stride, Background});
    return true;
  } catch (const std::bad_alloc&) {
    // The renderer plans every rectangle afresh, and the pyramid marks a cell current only once
    // it is built: what failed is built again at the next paint.
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

void TIEViewCore::DamageAll() {
  FPendingAll = true;
  Waiting();
}

void TIEViewCore::Lock() {
  if (FLocks++ > 0) return;
  try {
    FBatch = FLayer.Bitmap->Snapshot();
  } catch (const std::bad_alloc&) {
    // No way back: every stroke of the batch is dropped.
    FBatchFailed = true;
  }
}

void TIEViewCore::Unlock() {
  FLocks = FLocks > 0 ? FLocks - 1 : 0;
  if (FLocks == 0) {
    if (FBatchFailed && FBatch) FLayer.Bitmap->Restore(std::move(*FBatch));
    FBatch.reset();
    FBatchFailed = false;
  }
  Waiting();
}

void TIEViewCore::Waiting() {
  if (Locked() || FTold || (!FPendingAll && FPending.IsEmpty())) return;
  FTold = true;
  if (OnDamage) OnDamage();
}

std::vector<TRect> TIEViewCore::TakeDamage() {
  if (Locked()) return {};
  FTold = false;
  try {
    return TakeDamageOrThrow();
  } catch (const std::bad_alloc&) {
    // The whole view waits for the next change to try again.
    FPendingAll = true;
    return {};
  }
}

std::vector<TRect> TIEViewCore::TakeDamageOrThrow() {
  const int Texel = FTransform.Zoom() < 100 ? 1 << TIEPyramid::LevelFor(FTransform.Zoom()) : 1;
  std::vector<TRect> Areas = FPending.Take(Texel);
  if (FPendingAll) {
    FPendingAll = false;
    if (FTransform.ViewWidth() > 0 && FTransform.ViewHeight() > 0) return {{0, 0, FTransform.ViewWidth(), FTransform.ViewHeight()}};
    return {};
  }
  std::vector<TRect> Out;
  Out.reserve(Areas.size());
  for (const TRect& Bmp : Areas) {
    const TRect Scr = FTransform.BmpToScr(Bmp);
    if (!Scr.IsEmpty()) Out.push_back(Scr);
  }
  return Out;
}
