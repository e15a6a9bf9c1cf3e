// SPDX-License-Identifier: MIT
// The image view apart from any widget: its layer, the open stroke, the brush tool, undo, zoom,
// the damage waiting to be shown, and the renderer. A widget turns events into calls on this,
// takes the damage and hands it to the window system, and has the core render what it paints.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "imageview/brushtool.h"
#include "imageview/damage.h"
#include "imageview/paintsurface.h"
#include "imageview/renderer.h"
#include "imageview/undo.h"
#include "imageview/viewtransform.h"

// The view's one layer: its bitmap, under the name the program reaches it by.
class TIELayer {
 public:
  TIEBitmap* const Bitmap = &FBitmap;

 private:
  TIEBitmap FBitmap;
};

class TIEViewCore : private TIEPaintSurface, private TIEDamageSink {
  // First: the undo and the brush tool below work on them.
  TIELayer FLayer;
  TIEStroke FStroke;

 public:
  TIEViewCore();
  TIEViewCore(const TIEViewCore&) = delete;
  TIEViewCore& operator=(const TIEViewCore&) = delete;

  // The view has one layer, 0.
  TIELayer* GetLayer(int Index) { return Index == 0 ? &FLayer : nullptr; }
  TIEBitmap& Bitmap() override { return *FLayer.Bitmap; }

  // Read as each stroke begins, for its undo entry.
  TIELayerOptions LayerOptions;
  TImageEnProc Proc;
  TIEBrushToolInteraction BrushTool;

  const TIEViewTransform& Transform() const { return FTransform; }
  void SetViewSize(int Width, int Height);
  void SetZoom(double Percent);
  void ZoomSteps(int Steps, int Percent);

  // Nested: while held, damage collects and none is handed out, and the strokes merged are one
  // change: should one of them find no memory, the last unlock puts back the image the first
  // lock found.
  void Lock();
  // An unlock without a lock does nothing.
  void Unlock();
  bool Locked() const { return FLocks > 0; }
  // Everything the view shows changes, as after a zoom or a new background.
  void DamageAll();
  // The view's device rectangles to repaint, and forgets them; none while locked.
  std::vector<TRect> TakeDamage();
  bool HasDamage() const { return FPendingAll || !FPending.IsEmpty(); }
  // Told, with nothing more, when damage is waiting and the view is not locked, once until it is
  // taken: the program may change the image while its owner is not handling anything.
  std::function<void()> OnDamage;

  // Writes the view's device pixels Scr, as the renderer does. False when the memory it needed
  // (the pyramid's levels, scratch rows) could not be had: the rows hold nothing to show then.
  bool Render(const TRect& Scr, TIEPixel* Rows, std::ptrdiff_t Stride, TIEPixel Background);

 private:
  TIEStroke& Stroke() override { return FStroke; }
  void MergeStroke() override;
  bool StrokeBegins() override;
  TIEDamageSink& Damage() override { return *this; }
  void Damaged(const TRect& Bmp) override;
  void DamagedRun(const TRect* Bmp, std::size_t Count) override;
  void Waiting();
  std::vector<TRect> TakeDamageOrThrow();
  // Whether the transform, the damage grid and the pyramid are fitted to the bitmap's size.
  bool Fitted() const {
    return FLayer.Bitmap->Width() == FTransform.BitmapWidth() && FLayer.Bitmap->Height() == FTransform.BitmapHeight();
  }
  // Fits them; false when there was no memory for it.
  bool Fit();

  TIEViewTransform FTransform;
  TIERenderer FRenderer;
  // What the view shows, halved again and again: kept current from the damage below.
  TIEPyramid FPyramid;
  int FLocks = 0;
  TIEDamage FPending;
  bool FPendingAll = false;
  bool FTold = false;  // OnDamage was called for what waits now
  bool FMerging = false;
  // The image as the first lock found it, and whether a stroke since was dropped.
  std::optional<TIEBitmapSnapshot> FBatch;
  bool FBatchFailed = false;
};
