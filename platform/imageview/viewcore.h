// The image view apart from any widget: layers, the brush tool, undo, zoom and the collection
// of damaged rectangles. The widget turns events into calls on this and paints what it reports.
#pragma once

#include <memory>
#include <vector>

#include "imageview/brushtool.h"
#include "imageview/damage.h"
#include "imageview/layer.h"
#include "imageview/undo.h"
#include "imageview/viewtransform.h"

class TIEViewCore {
 public:
  TIEViewCore();
  virtual ~TIEViewCore();
  TIEViewCore(const TIEViewCore&) = delete;
  TIEViewCore& operator=(const TIEViewCore&) = delete;

  TIELayer* GetLayer(int Index) const;
  int LayersCount() const { return int(FLayers.size()); }
  // Read when painting; an index that names no layer counts as layer 0.
  int LayersCurrent = 0;
  TIEBitmap* CurrentBitmap() const;

  TIELayerOptions LayerOptions;
  TIEShiftStates ShiftKeyLock;
  TIEMouseInteract MouseInteractGeneral;

  TImageEnProc* const Proc;
  TIEBrushToolInteraction* const BrushTool;

  double Zoom() const { return FTransform.Zoom(); }
  void SetZoom(double Percent);
  // From device pixels of the view to bitmap pixels under the current zoom and scroll, unclipped.
  // CurrentLayer false: relative to the image as a whole (layers here are never offset).
  int XScr2Bmp(int X, bool CurrentLayer = true) const;
  int YScr2Bmp(int Y, bool CurrentLayer = true) const;
  // The bitmap pixels the view shows now.
  TRect VisibleBitmapRect() const { return FTransform.VisibleBitmapRect(); }
  const TIEViewTransform& Transform() const { return FTransform; }

  // Nested; while either is held, repaints collect and go out at the last unlock.
  void LockUpdate() { ++FUpdateLocks; }
  void UnlockUpdate();
  void LockPaint() { ++FPaintLocks; }
  void UnlockPaint();
  bool Locked() const { return FUpdateLocks > 0 || FPaintLocks > 0; }
  // Repaints what changed.
  void Update();

  // Fills Out with row Y of the view's bitmap content, X0..X1 in bitmap pixels inside the bitmap,
  // the open stroke laid over it.
  void ComposeRow(int Y, int X0, int X1, TIEPixel* Out) const;

  // Brush tool and bitmaps report here what they changed, in bitmap pixels.
  void StrokeChanged(const TRect& Bmp) { Damage(Bmp); }

 protected:
  // Device pixels of the view to repaint.
  virtual void Repaint(const TRect& Scr) = 0;
  void SetViewSize(int Width, int Height);
  void ZoomSteps(int Steps, int Percent);
  // The whole view changes, as after a zoom.
  void DamageAll();

 private:
  void Damage(const TRect& Bmp);
  void Flush();
  void BitmapChanged(const TIEBitmap& Bitmap, const TRect& Bmp);

  std::vector<std::unique_ptr<TIELayer>> FLayers;
  std::unique_ptr<TImageEnProc> FProc;
  std::unique_ptr<TIEBrushToolInteraction> FBrushTool;
  TIEViewTransform FTransform;
  int FUpdateLocks = 0;
  int FPaintLocks = 0;
  TIEDamage FPending;
  bool FPendingAll = false;
};
