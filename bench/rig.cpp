#include "rig.h"

#include <cstring>

namespace bench {

TBenchView::TBenchView(double Zoom) : FScreen(ViewWidth, ViewHeight, QImage::Format_RGB32) {
  resize(ViewWidth, ViewHeight);
  SetViewSize(ViewWidth, ViewHeight);  // hidden, so no resize event will say so
  BrushTool->BrushShape = iecsDefault;
  BrushTool->BrushSize = BrushSize;
  BrushTool->BrushColor = BrushColor;
  BrushTool->BrushFill = iebfSpray;
  BrushTool->SprayDensity = SprayDensity;
  BrushTool->SprayGenerator.Seed(Seed);
  Proc->AutoUndo = false;
  Bitmap().Allocate(ImageWidth, ImageHeight, ie24RGB, -1, 255);
  Bitmap().Fill(FillValue);
  SetZoom(Zoom);
  FDirty = QRegion();
}

// In place of update(): a hidden widget drops those, and a shown one would need the event loop.
// A region costs what the widget's own dirty region costs when update() adds to it.
void TBenchView::Repaint(const TRect& Scr) {
  if (!Scr.IsEmpty()) FDirty += QRect(Scr.Left, Scr.Top, Scr.Width(), Scr.Height());
}

void TBenchView::Paint() {
  for (const QRect& R : std::as_const(FDirty)) RenderTo({R.left(), R.top(), R.right() + 1, R.bottom() + 1}, FScreen);
  FDirty = QRegion();
}

void TBenchView::MakeTilesDistinct() {
  for (int Y = 0; Y < ImageHeight; Y += TileSize)
    for (int X = 0; X < ImageWidth; X += TileSize) Bitmap().SetPixel(X, Y, 0);
  FDirty = QRegion();
}

TQtPeer::TQtPeer(double Zoom)
    : Image(ImageWidth, ImageHeight, QImage::Format_RGB32),
      UndoImage(ImageWidth, ImageHeight, QImage::Format_RGB32),
      FScale(Zoom / 100.0),
      FScreen(ViewWidth, ViewHeight, QImage::Format_RGB32) {
  Image.fill(FillPixel());
  UndoImage.fill(FillPixel());
}

void TQtPeer::Dab(int X, int Y) {
  QPainter P(&Image);
  P.setPen(Qt::NoPen);
  P.setBrush(QColor(QRgb(BrushPixel())));
  P.drawEllipse(QPointF(X + 0.5, Y + 0.5), BrushSize / 2.0, BrushSize / 2.0);
}

void TQtPeer::Dabs(const std::vector<TPoint>& At) {
  QPainter P(&Image);
  P.setPen(Qt::NoPen);
  P.setBrush(QColor(QRgb(BrushPixel())));
  for (const TPoint& D : At) P.drawEllipse(QPointF(D.X + 0.5, D.Y + 0.5), BrushSize / 2.0, BrushSize / 2.0);
}

void TQtPeer::RepaintView() {
  QPainter P(&FScreen);
  if (ImageWidth * FScale < ViewWidth || ImageHeight * FScale < ViewHeight) P.fillRect(FScreen.rect(), Qt::black);
  P.scale(FScale, FScale);
  P.drawImage(0, 0, Image);
}

TFloor::TFloor(double Zoom)
    : Image(std::size_t(ImageWidth) * ImageHeight, FillPixel()),
      Screen(std::size_t(ViewWidth) * ViewHeight),
      FScale(Zoom / 100.0) {
  Log.reserve(1 << 16);
}

}  // namespace bench
