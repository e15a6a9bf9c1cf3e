// SPDX-License-Identifier: MIT
// The image view widget: shows its core's layer under zoom and scroll, lets the brush tool paint
// on it under the mouse, zooms with the wheel and undoes with the keyboard. The pixels, the
// strokes and the damage are the core's; this turns Qt's events into calls on it and hands what
// it damaged to Qt.
#pragma once

#include <QColor>
#include <QRect>
#include <QTimer>
#include <optional>

#include "imageview/viewcore.h"
#include "vcl/controls.h"

class QInputDevice;

enum TBorderStyle { bsNone, bsSingle };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

struct TMouseWheelParams {
  // Percent of the current zoom per notch.
  int Value = 8;
};

class TImageEnView : public TControl {
  Q_OBJECT

  // First: the members below point into it.
  TIEViewCore FCore;

 public:
  explicit TImageEnView(QWidget* Parent = nullptr);

  // The view has one layer, 0.
  TIELayer* GetLayer(int Index) { return FCore.GetLayer(Index); }
  // Kept: with one layer there is no other to make current.
  int LayersCurrent = 0;
  TImageEnProc* const Proc = &FCore.Proc;
  TIEBrushToolInteraction* const BrushTool = &FCore.BrushTool;
  TIELayerOptions& LayerOptions = FCore.LayerOptions;
  void setLayerOptions(TIELayerOptions Value) { LayerOptions = Value; }
  TIEShiftStates ShiftKeyLock;
  TIEMouseInteract MouseInteractGeneral;

  double Zoom() const { return FCore.Transform().Zoom(); }
  void SetZoom(double Percent) { FCore.SetZoom(Percent); }
  // From device pixels of the view to bitmap pixels under the current zoom and scroll, unclipped.
  // CurrentLayer false: relative to the image as a whole (the layer is never offset).
  int XScr2Bmp(int X, bool CurrentLayer = true) const;
  int YScr2Bmp(int Y, bool CurrentLayer = true) const;
  // The bitmap pixels the view shows now.
  TRect VisibleBitmapRect() const { return FCore.Transform().VisibleBitmapRect(); }
  const TIEViewTransform& Transform() const { return FCore.Transform(); }

  // Nested, and the two hold the same thing: while either is held, what changes waits, and the
  // last unlock shows it.
  void LockUpdate() { FCore.Lock(); }
  void UnlockUpdate() { FCore.Unlock(); }
  void LockPaint() { FCore.Lock(); }
  void UnlockPaint() { FCore.Unlock(); }
  // The program's refresh: shows whatever changed since, unless locked; inside one of the view's
  // own events, that event's end shows it.
  void Update() {
    if (FInEvent == 0) ShowDamage(shSoon);
  }

  // The colour around the image.
  TColor Background() const { return FBackground; }
  void setBackground(const QColor& Value);
  // Kept: the view draws no border and no scroll bars.
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void setBorderStyle(TBorderStyle Value) { FBorderStyle = Value; }
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void setScrollBars(TScrollStyle Value) { FScrollBars = Value; }
  TMouseWheelParams MouseWheelParams;
  // The layout cannot name a field of a property; it sets the wheel's percent through this.
  void setMouseWheelParams_Value(int Value) { MouseWheelParams.Value = Value; }
  // Kept: selections, layer rotation, hints and animation do nothing in this view.
  TIESelectionOptions SelectionOptions;
  void setSelectionOptions(TIESelectionOptions Value) { SelectionOptions = Value; }
  TIEMouseInteractLayers MouseInteractLayers;
  void setMouseInteractLayers(TIEMouseInteractLayers Value) { MouseInteractLayers = Value; }
  bool EnableInteractionHints = true;
  void setEnableInteractionHints(bool Value) { EnableInteractionHints = Value; }
  bool PlayLoop = true;
  void setPlayLoop(bool Value) { PlayLoop = Value; }

  // No timer and no display's frame paces the view. A press, a release and a key are painted and
  // flushed before their event returns; what moves and wheel turns change is painted once the
  // input already queued behind them is handled, all of it together. (Waiting for a Wayland
  // frame callback instead would show a move a compositor frame later than the display could.)
  // Changes are waiting for that paint.
  bool FramePending() const { return FCore.HasDamage() && FHandOverPosted; }

  // Rectangles painted so far, by how they reached the device: written straight into the
  // window's backing store, or drawn through an image of their own (grab(), other formats).
  // The real-window tests and the benchmarks check that users get the first.
  struct TPaintCounts {
    long long Direct = 0;
    long long ThroughImage = 0;
  };
  TPaintCounts PaintCounts() const { return FPaintCounts; }

 signals:
  // Raised for the user's own strokes only; the program's brush calls raise nothing.
  void OnUserInteraction(TObject* Sender, TIEUserInteractionEvent Event, int Info);

 protected:
  bool event(QEvent* Event) override;
  // Sees what cuts a pen's or a finger's stroke short, which Qt turns into no mouse event.
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  enum TShow {
    shNow,  // painted and flushed before the event returns
    shSoon  // once the input queued behind this event is handled
  };
  void ShowDamage(TShow When);
  // Paints the core's damage and flushes it.
  void HandOver();
  TPoint BitmapPointOf(const QMouseEvent* Event) const;
  void FitViewSize();
  void UndoOrRedo(bool Redo);
  // The user's stroke merged as its release would, and the rest of the drag left alone.
  void EndUserStroke();

  TColor FBackground = clBlack;
  TBorderStyle FBorderStyle = bsSingle;
  TScrollStyle FScrollBars = ssBoth;
  // Inside one of the view's own events: its damage goes to Qt when the event is done, so the
  // dabs of one drag make one repaint.
  int FInEvent = 0;
  // The stroke this widget's press began; drags and the release act only while it is open.
  std::uint64_t FUserStroke = 0;
  // The pointing device of the press that began it (a mouse, a pen, a touch screen).
  const QInputDevice* FStrokeDevice = nullptr;
  // A press off the image whose drag has painted nothing yet: the bitmap point it last reached.
  std::optional<TPoint> FPending;
  long long FWheelDelta = 0;
  TPaintCounts FPaintCounts;
  bool FHandOverPosted = false;
  // What a paint could not get the memory for, painted again after a pause: at once, it would
  // spin on the same failure.
  void Unpainted(const QRect& Area);
  void RetryUnpainted();
  static constexpr int RetryMs = 200;
  QRect FUnpainted;
  bool FStoreLost = false;
  QTimer FRetry;
};
