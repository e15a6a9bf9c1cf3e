// What the benchmarks share: the program's image and brush as it sets them up, the view with its
// paint done on demand, the naive QPainter program we compare against, and the least-work floor.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <cstdint>
#include <vector>

#include "imageview/dab.h"
#include "imageview/imageenview.h"

namespace bench {

// Bytes allocated through operator new and not yet freed.
long long LiveHeapBytes();

constexpr int ImageWidth = 1920;
constexpr int ImageHeight = 1080;
constexpr int ViewWidth = 1065;  // the program's view, in device pixels
constexpr int ViewHeight = 590;
constexpr double FillValue = 5847301.0;  // the colour a new image is filled with
constexpr TColor BrushColor = 0xFFFFFF;
constexpr int BrushSize = 3;
constexpr double SprayDensity = 0.25;
constexpr std::uint64_t Seed = 1;

constexpr TIEPixel FillPixel() { return PixelOf(TColor(std::uint32_t(FillValue) & 0xFFFFFF)); }
constexpr TIEPixel BrushPixel() { return PixelOf(BrushColor); }

// The view as the program sets it up, hidden. Damage collects in a region as update() calls
// would, and Paint() does the paint event's work: render each rectangle of it.
class TBenchView : public TImageEnView {
 public:
  explicit TBenchView(double Zoom = 100);
  void Paint();
  // Writes one pixel in every tile, so no two tiles share memory, as in an image worked on a while.
  void MakeTilesDistinct();
  TIEBitmap& Bitmap() { return *CurrentBitmap(); }

 protected:
  void Repaint(const TRect& Scr) override;

 private:
  QRegion FDirty;
  QImage FScreen;
};

// The naive program: one QImage, QPainter dabs, and every repaint draws the whole view.
class TQtPeer {
 public:
  explicit TQtPeer(double Zoom = 100);
  // A one-dab stroke: its own painter, as each stroke would have.
  void Dab(int X, int Y);
  // A stroke of many dabs under one painter.
  void Dabs(const std::vector<TPoint>& At);
  void RepaintView();

  QImage Image;
  QImage UndoImage;  // kept allocated: taking an entry is one whole-image copy into it

 private:
  double FScale;
  QImage FScreen;
};

// The least work: a flat image and a flat screen, each pixel the operation changes written once
// to both, and, when undo is asked for, the old value of each kept in a log.
class TFloor {
 public:
  explicit TFloor(double Zoom = 100);
  void Plot(int X, int Y, TIEPixel Pixel) {
    const std::size_t At = std::size_t(Y) * ImageWidth + std::size_t(X);
    if (Logging) Log.push_back({At, Image[At]});
    Image[At] = Pixel;
    Show(X, Y, Pixel);
  }
  // Swaps every logged pixel with its saved value: undo, and again redo.
  void SwapLogged() {
    for (auto& [At, Old] : Log) {
      std::swap(Image[At], Old);
      Show(int(At % ImageWidth), int(At / ImageWidth), Image[At]);
    }
  }

  struct TEntry {
    std::size_t At;
    TIEPixel Old;
  };
  std::vector<TIEPixel> Image;
  std::vector<TIEPixel> Screen;
  std::vector<TEntry> Log;
  bool Logging = false;
  TIESprayGenerator Random{Seed};
  const TIEDisc Disc{BrushSize};

 private:
  void Show(int X, int Y, TIEPixel Pixel) {
    const int SX = int(X * FScale), SY = int(Y * FScale);
    if (SX < ViewWidth && SY < ViewHeight) Screen[std::size_t(SY) * ViewWidth + std::size_t(SX)] = Pixel;
  }
  double FScale;
};

// One spray dab of the program's brush, plotted into the floor.
inline void FloorDab(TFloor& Floor, int X, int Y) {
  PaintDab(X, Y, Floor.Disc, iebfSpray, SprayDensity, Floor.Random, {0, 0, ImageWidth, ImageHeight},
           [&](int PX, int PY) { Floor.Plot(PX, PY, BrushPixel()); });
}

// The program's dotted circle: a stamp on every third step of the midpoint walk of one octant,
// mirrored to all eight. Returns how many stamps it made.
template <class TStamp>
int DottedCircle(int CenterX, int CenterY, int Radius, TStamp&& Stamp) {
  int Stamps = 0;
  int Counter = 0;
  const auto Plot = [&](int A, int B) {
    Counter = (Counter + 1) % 3;
    if (Counter != 0) return;
    const TPoint Points[] = {{CenterX + A, CenterY + B}, {CenterX - A, CenterY + B}, {CenterX + A, CenterY - B},
                             {CenterX - A, CenterY - B}, {CenterX + B, CenterY + A}, {CenterX - B, CenterY + A},
                             {CenterX + B, CenterY - A}, {CenterX - B, CenterY - A}};
    for (const TPoint& P : Points) Stamps += Stamp(P.X, P.Y) ? 1 : 0;
  };
  std::int64_t X = 0, Y = Radius, D = 3 - 2 * std::int64_t(Radius);
  while (Y > X) {
    Plot(int(X), int(Y));
    if (D < 0) {
      D += 4 * X + 6;
    } else {
      D += 4 * (X - Y) + 10;
      --Y;
    }
    ++X;
  }
  if (Y == X) Plot(int(X), int(Y));
  return Stamps;
}

}  // namespace bench
