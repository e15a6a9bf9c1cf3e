// SPDX-License-Identifier: MIT
#include "vcl/panel.h"

#include <QAccessible>
#include <QPainter>
#include <qdrawutil.h>

#include "vcl/caption.h"

TPanel::TPanel(QWidget* Parent) : TControl(Parent) {}

void TPanel::setCaption(const QString& Value) {
  const QString Shown = SingleLine(FCaption);
  FCaption = CaptionFromLayout(Value);
  // What the panel shows is what a screen reader reads, and it hears of a change.
  setAccessibleDescription(SingleLine(FCaption));
  QAccessibleTextUpdateEvent Changed(this, 0, Shown, SingleLine(FCaption));
  QAccessible::updateAccessibility(&Changed);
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
