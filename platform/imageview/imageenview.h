// The image view widget: shows layer 0 under zoom and scroll, lets the brush tool paint on it
// under the mouse, zooms with the wheel and undoes with the keyboard.
#pragma once

#include <QColor>

#include "imageview/viewcore.h"
#include "vcl/controls.h"

enum TBorderStyle { bsNone, bsSingle };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

struct TMouseWheelParams {
  // Percent of the current zoom per notch.
  int Value = 8;
};

class TImageEnView : public TControl, public TIEViewCore {
  Q_OBJECT

 public:
  explicit TImageEnView(QWidget* Parent = nullptr);

  // The colour around the image.
  TColor Background() const { return FBackground; }
  void setBackground(const QColor& Value);
  // Kept: the view draws no border and no scroll bars.
  void setBorderStyle(TBorderStyle Value) { FBorderStyle = Value; }
  void setScrollBars(TScrollStyle Value) { FScrollBars = Value; }
  TMouseWheelParams MouseWheelParams;
  // The layout cannot name a field of a property; it sets the wheel's percent through this.
  void setMouseWheelParams_Value(int Value) { MouseWheelParams.Value = Value; }
  void setLayerOptions(TIELayerOptions Value) { LayerOptions = Value; }
  // Kept: selections, layer rotation, hints and animation do nothing in this view.
  TIESelectionOptions SelectionOptions;
  void setSelectionOptions(TIESelectionOptions Value) { SelectionOptions = Value; }
  TIEMouseInteractLayers MouseInteractLayers;
  void setMouseInteractLayers(TIEMouseInteractLayers Value) { MouseInteractLayers = Value; }
  bool EnableInteractionHints = true;
  void setEnableInteractionHints(bool Value) { EnableInteractionHints = Value; }
  bool PlayLoop = true;
  void setPlayLoop(bool Value) { PlayLoop = Value; }

  // The device pixels the view paints into, used by the paint and by tests.
  void RenderTo(const TRect& Scr, QImage& Target) const;
  // The same, written into Target with the rectangle's top-left corner at At.
  void RenderTo(const TRect& Scr, QImage& Target, TPoint At) const;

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
  void Repaint(const TRect& Scr) override;
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void changeEvent(QEvent* Event) override;

 private:
  TPoint BitmapPointOf(const QPointF& Logical) const;
  void FitViewSize();
  void UndoOrRedo(bool Redo);

  TColor FBackground = clBlack;
  TBorderStyle FBorderStyle = bsSingle;
  TScrollStyle FScrollBars = ssBoth;
  // The stroke this widget's press began; drags and the release act only while it is open.
  std::uint64_t FUserStroke = 0;
  long long FWheelDelta = 0;
  TPaintCounts FPaintCounts;
};
