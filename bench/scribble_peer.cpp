// SPDX-License-Identifier: MIT
// The peer of the latency figures as a process of its own: the straightforward Qt paint program
// of the other figures (one RGB32 QImage, Scribble's round-capped drawLine, update() of the
// padded rectangle), in a window of the program's size with its view above a panel of text.
// The press draws its dab, as the program's does, so that the press is seen. Arguments: the view's
// width and height, then the window's.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <cstdlib>

namespace {

constexpr int BrushSize = 3;

class TScribble : public QWidget {
 public:
  explicit TScribble(QWidget* Parent) : QWidget(Parent), FImage(1920, 1080, QImage::Format_RGB32) {
    FImage.fill(QColor(0x05, 0x39, 0x59));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
  }

 protected:
  void paintEvent(QPaintEvent* Event) override {
    QPainter P(this);
    P.drawImage(Event->rect(), FImage, Event->rect());
  }
  void mousePressEvent(QMouseEvent* Event) override {
    if (Event->button() != Qt::LeftButton) return;
    FLast = Event->position();
    FScribbling = true;
    DrawLineTo(FLast);
  }
  void mouseMoveEvent(QMouseEvent* Event) override {
    if ((Event->buttons() & Qt::LeftButton) && FScribbling) DrawLineTo(Event->position());
  }
  void mouseReleaseEvent(QMouseEvent* Event) override {
    if (Event->button() != Qt::LeftButton || !FScribbling) return;
    DrawLineTo(Event->position());
    FScribbling = false;
  }

 private:
  void DrawLineTo(QPointF End) {
    QPainter P(&FImage);
    P.setPen(QPen(Qt::white, BrushSize, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (End == FLast)
      P.drawPoint(End);
    else
      P.drawLine(FLast, End);
    const int Pad = BrushSize / 2 + 2;
    update(QRectF(FLast, End).normalized().adjusted(-Pad, -Pad, Pad, Pad).toAlignedRect());
    FLast = End;
  }
  QImage FImage;
  QPointF FLast;
  bool FScribbling = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  const auto Arg = [&](int I, int Default) { return argc > I ? std::atoi(argv[I]) : Default; };
  const QSize View(Arg(1, 1065), Arg(2, 590)), Size(Arg(3, 1065), Arg(4, 625));
  QWidget Window;
  Window.setWindowTitle(QStringLiteral("Scribble peer"));
  auto* Canvas = new TScribble(&Window);
  Canvas->setGeometry(0, 0, View.width(), View.height());
  auto* Panel = new QLabel(QStringLiteral("Click, then Ctrl+click draws a line.\nClick, then Alt+click draws a circle."), &Window);
  Panel->setAutoFillBackground(true);
  Panel->setGeometry(0, View.height(), Size.width(), Size.height() - View.height());
  Window.resize(Size);
  Window.show();
  return App.exec();
}
