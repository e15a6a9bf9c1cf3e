// SPDX-License-Identifier: MIT
// What the benchmarks share: the program's real form driven with real Qt events and painted
// through the toolkit's own paint path, and the straightforward Qt paint program it is put beside.
#pragma once

#include <benchmark/benchmark.h>

#include <QBackingStore>
#include <QImage>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <vector>

#include "Unit5.h"
#include "events.h"

namespace bench {

constexpr int ImageWidth = 1920;  // the image FormCreate allocates
constexpr int ImageHeight = 1080;
constexpr double FillValue = 5847301.0;  // the colour FormCreate fills it with
constexpr int BrushSize = 3;
constexpr std::size_t ImageBytes = std::size_t(ImageWidth) * ImageHeight * 4;

// Point K of the drag rows' zigzag: 10-pixel moves (8 across, 6 up or down) inside the view.
inline TPoint PathPoint(int K) {
  const int Phase = K % 40;
  return {30 + 8 * K, 100 + 6 * (Phase < 20 ? Phase : 40 - Phase)};
}

// The button held down along that zigzag from its start; Restart lets it up where the path has got
// to and presses it again at the start, each with its repaint.
class TPathDrag {
 public:
  explicit TPathDrag(QWidget* To) : FTo(To) { Down(); }
  ~TPathDrag() { Up(); }
  TPathDrag(const TPathDrag&) = delete;
  TPathDrag& operator=(const TPathDrag&) = delete;

 protected:
  void Restart() {
    Up();
    Down();
  }
  QWidget* const FTo;
  int FK = 0;  // the path point the pointer is at

 private:
  void Down() {
    FK = 0;
    Press(FTo, PathPoint(0));
    PaintPending();
  }
  void Up() {
    Release(FTo, PathPoint(FK));
    PaintPending();
  }
};

// Starts the toolkit as the program does, offscreen, on a screen large enough for the window.
void StartToolkit(const char* ConfigFile);

// The program's main form at its start-up state, created as the program creates it and shown.
class TProgram {
 public:
  // A bitmap of another size is allocated after FormCreate, the way FormCreate allocates its own.
  explicit TProgram(int Width = ImageWidth, int Height = ImageHeight);
  ~TProgram();
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  TImageEnView* View() const { return FForm->Iv; }
  TIEBitmap& Bitmap() const { return *FForm->Iv->GetLayer(0)->Bitmap; }
  // Writes one pixel in every tile, so that no two tiles share memory, as in an image worked on a
  // while; a fresh image is a single shared tile, which would make every read a cache hit.
  void MakeTilesDistinct();
  int Paints() const { return FCounter->Count(); }
  // Marks the row failed unless the view painted since Mark(), and every rectangle of it straight
  // into the window's backing store: a row that never reached the paint, or reached it by
  // another path than users get, would time nothing worth having.
  void Mark();
  void CheckPainted(benchmark::State& State) const;

 private:
  TForm5* FForm = nullptr;
  int FMarked = 0;
  TImageEnView::TPaintCounts FMarkedPaths;
  TPaintCounter* FCounter = nullptr;  // goes with the view
};

// The size of the program's view, and of its window, in logical pixels, as its layout makes them.
QSize ProgramViewSize();
QSize ProgramWindowSize();

// The straightforward Qt paint program: one RGB32 QImage, QPainter strokes on it, update() of
// the rectangle each one touched, and a paint event that draws that region of the image, scaled
// by the zoom. Its mouse handlers are the Scribble example's.
class TPeer : public QWidget {
 public:
  explicit TPeer(QSize ViewSize, double Zoom = 100);
  // Hidden as the program's forms hide, once the last frame is answered (AwaitLastFrame): on
  // Qt 6.4's Wayland client any other way may abort the run.
  ~TPeer() override;
  // One stamp: a filled ellipse of the brush's size in its own painter, and its rectangle's update.
  void Stamp(TPoint At);
  QImage Image;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  void DrawLineTo(QPointF End);
  QRect ToView(QRectF ImageArea) const;
  double FScale;
  QPointF FLast;
  bool FScribbling = false;
};

// A bare window with its backing store, shown and exposed, for the floors: no widget and no
// paint event, what any program must have to put pixels on this platform. Hidden as TPeer is.
class TBareWindow {
 public:
  explicit TBareWindow(QSize Size);
  ~TBareWindow();
  TBareWindow(const TBareWindow&) = delete;
  TBareWindow& operator=(const TBareWindow&) = delete;
  QWindow Window;
  QBackingStore Store{&Window};
};

}  // namespace bench
