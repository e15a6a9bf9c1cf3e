#include "vcl/panel.h"

#include <QPainter>
#include <qdrawutil.h>

#include "vcl/caption.h"

TPanel::TPanel(QWidget* Parent) : TControl(Parent) {}

void TPanel::setCaption(const QString& Value) {
  FCaption = CaptionFromLayout(Value);
  // What the panel shows is what a screen reader reads.
  setAccessibleDescription(SingleLine(FCaption));
  update();
}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  const QPalette& Colors = palette();
  Painter.fillRect(rect(), Colors.button());
  qDrawShadePanel(&Painter, rect(), Colors, /*sunken*/ false, /*lineWidth*/ 1);
  Painter.setPen(Colors.color(QPalette::WindowText));
  Painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, SingleLine(FCaption));
}
