// SPDX-License-Identifier: MIT
#include "rig.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <cmath>

#include "vcl/application.h"
#include "vcl/input.h"

namespace bench {

void StartToolkit(const char* ConfigFile) {
  qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + ConfigFile);
  Application->Initialize();
}

TProgram::TProgram(int Width, int Height) {
  TInputState::Clear();
  Application->CreateForm(Form5);
  FForm = Form5;
  if (Width != ImageWidth || Height != ImageHeight) {
    TIEBitmap& Image = Bitmap();
    Image.Allocate(Width, Height, ie24RGB, -1, 255);
    Image.Fill(FillValue);
    FForm->Iv->Update();
  }
  FCounter = new TPaintCounter(FForm->Iv);
  FForm->show();
  (void)QTest::qWaitForWindowExposed(FForm);
  // A real display server shows the window when it gets round to it, later on a busy machine:
  // the rows start from its first paint.
  (void)QTest::qWaitFor([&] { return FCounter->Count() > 0; }, 10000);
  QCoreApplication::processEvents();
  PaintPending();
}

TProgram::~TProgram() {
  delete FForm;
  Form5 = nullptr;
  TInputState::Clear();
}

void TProgram::Mark() {
  FMarked = Paints();
  FMarkedPaths = View()->PaintCounts();
}

void TProgram::CheckPainted(benchmark::State& State) const {
  const TImageEnView::TPaintCounts Now = View()->PaintCounts();
  if (Paints() == FMarked || Now.Direct == FMarkedPaths.Direct)
    State.SkipWithError("the view never painted straight into the window");
  else if (Now.ThroughImage != FMarkedPaths.ThroughImage)
    State.SkipWithError("the view painted through an image of its own");
}

void TProgram::MakeTilesDistinct() {
  TIEBitmap& Image = Bitmap();
  for (int Y = 0; Y < Image.Height(); Y += TileSize)
    for (int X = 0; X < Image.Width(); X += TileSize) Image.SetPixel(X, Y, ColorOf(0x101010));
  PaintPending();
}

QSize ProgramViewSize() {
  static const QSize Size = TProgram().View()->size();
  return Size;
}

QSize ProgramWindowSize() {
  static const QSize Size = TProgram().View()->window()->size();
  return Size;
}

TPeer::TPeer(QSize ViewSize, double Zoom) : Image(ImageWidth, ImageHeight, QImage::Format_RGB32), FScale(Zoom / 100) {
  Image.fill(QColor(0x05, 0x39, 0x59));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_StaticContents);
  // A window of the program's size, the view above a panel of text: on a compositor every frame
  // handed over is the whole window, so a smaller one would cost less per paint for that alone.
  const QSize Window = ProgramWindowSize().expandedTo(ViewSize);
  auto* Panel = new QLabel(QStringLiteral("Click, then Ctrl+click draws a line.\nClick, then Alt+click draws a circle."), this);
  Panel->setAutoFillBackground(true);
  Panel->setGeometry(0, ViewSize.height(), Window.width(), Window.height() - ViewSize.height());
  resize(Window);
  show();
  (void)QTest::qWaitForWindowExposed(this);
  QCoreApplication::processEvents();
  PaintPending();
}

TPeer::~TPeer() {
  setUpdatesEnabled(false);
  AwaitLastFrame(windowHandle());
  hide();
}

QRect TPeer::ToView(QRectF ImageArea) const {
  const QRectF Scaled(ImageArea.left() * FScale, ImageArea.top() * FScale, ImageArea.width() * FScale,
                      ImageArea.height() * FScale);
  return Scaled.toAlignedRect();
}

void TPeer::Stamp(TPoint At) {
  QPainter P(&Image);
  P.setPen(Qt::NoPen);
  P.setBrush(Qt::white);
  const QRectF Dab(At.X + 0.5 - BrushSize / 2.0, At.Y + 0.5 - BrushSize / 2.0, BrushSize, BrushSize);
  P.drawEllipse(Dab);
  update(ToView(Dab.adjusted(-1, -1, 1, 1)));
}

void TPeer::paintEvent(QPaintEvent* Event) {
  QPainter P(this);
  const QRect Dirty = Event->rect();
  const QRect Shown = ToView(QRectF(Image.rect()));
  if (!Shown.contains(Dirty)) P.fillRect(Dirty, QColor(37, 37, 37));
  if (FScale == 1) {
    P.drawImage(Dirty, Image, Dirty);
  } else {
    // The image pixels under the dirty rectangle, drawn scaled onto it.
    const QRectF Source(Dirty.left() / FScale, Dirty.top() / FScale, Dirty.width() / FScale,
                        Dirty.height() / FScale);
    P.drawImage(QRectF(Dirty), Image, Source);
  }
}

// Scribble's drawing: a round-capped line from the last point, and an update of its rectangle
// padded by the pen's width.
void TPeer::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return;
  FLast = Event->position() / FScale;
  FScribbling = true;
}

void TPeer::mouseMoveEvent(QMouseEvent* Event) {
  if ((Event->buttons() & Qt::LeftButton) && FScribbling) DrawLineTo(Event->position() / FScale);
}

void TPeer::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton || !FScribbling) return;
  DrawLineTo(Event->position() / FScale);
  FScribbling = false;
}

void TPeer::DrawLineTo(QPointF End) {
  QPainter P(&Image);
  P.setPen(QPen(Qt::white, BrushSize, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  P.drawLine(FLast, End);
  const int Pad = BrushSize / 2 + 2;
  update(ToView(QRectF(FLast, End).normalized().adjusted(-Pad, -Pad, Pad, Pad)));
  FLast = End;
}

TBareWindow::TBareWindow(QSize Size) {
  Window.setSurfaceType(QSurface::RasterSurface);
  Window.resize(Size);
  Window.show();
  (void)QTest::qWaitForWindowExposed(&Window);
  Store.resize(Size);
}

TBareWindow::~TBareWindow() {
  AwaitLastFrame(&Window);
  Window.hide();
}

}  // namespace bench
