// SPDX-License-Identifier: MIT
#include "vcl/controls.h"

#include <QResizeEvent>
#include <algorithm>

#include "vcl/accessible.h"
#include "vcl/input.h"

// Docks controls inside their parent and converts their bounds and positions from Qt's logical
// pixels to device pixels. Changing one control's alignment lays out its aligned siblings again,
// since space taken by one is lost to the next.
TControl::TControl(QWidget* Parent) : QWidget(Parent) {
  TInputState::Install();
  InstallAccessibleFactory();
}

void TControl::setAlign(TAlign Value) {
  FAlign = Value;
  if (parentWidget()) AlignControls(parentWidget());
}

void TControl::setCursor(TCursor Value) {
  switch (Value) {
    case crDefault:
      // Back to the cursor inherited from the parent.
      unsetCursor();
      break;
    case crArrow:
      QWidget::setCursor(Qt::ArrowCursor);
      break;
    case crCross:
      QWidget::setCursor(Qt::CrossCursor);
      break;
  }
}

TRect TControl::BoundsRect() const {
  const qreal Ratio = devicePixelRatioF();
  const QRect G = isWindow() ? QRect(mapToGlobal(QPoint(0, 0)), size()) : geometry();
  // Edges are converted, not sizes, so neighbours meet without gap or overlap: at scale 1.5, left
  // 1 and width 1 give 2 to 3, and a neighbour at 2 starts at 3.
  return {ToDevice(G.left(), Ratio), ToDevice(G.top(), Ratio), ToDevice(G.left() + G.width(), Ratio),
          ToDevice(G.top() + G.height(), Ratio)};
}

TRect TControl::ClientRect() const {
  const qreal Ratio = devicePixelRatioF();
  return {0, 0, ToDevice(width(), Ratio), ToDevice(height(), Ratio)};
}

// Origin and offset are rounded separately, just as ClientToScreen and the input filter add them,
// so a position converts back exactly.
TPoint TControl::ScreenToClient(const TPoint& Screen) const {
  const TPoint Origin = WindowOrigin(this);
  const TPoint Offset = OffsetInWindow(this);
  return {Screen.X - Origin.X - Offset.X, Screen.Y - Origin.Y - Offset.Y};
}

TPoint TControl::ClientToScreen(const TPoint& Client) const {
  const TPoint Origin = WindowOrigin(this);
  const TPoint Offset = OffsetInWindow(this);
  return {Client.X + Origin.X + Offset.X, Client.Y + Origin.Y + Offset.Y};
}

void AlignControls(QWidget* Parent) {
  QRect Free = Parent->rect();
  const auto Children = Parent->findChildren<TControl*>(Qt::FindDirectChildrenOnly);
  // In a 200 by 100 parent, a top control of 20, a bottom one of 10 and a left one of 30 leave the
  // client 170 by 70 at (30, 20). Controls with alNone match no pass and stay put.
  for (TAlign Pass : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* C : Children) {
      if (C->Align() != Pass) continue;
      QRect G;
      switch (Pass) {
        case alTop:
          G = QRect(Free.left(), Free.top(), Free.width(), C->height());
          Free.setTop(Free.top() + C->height());
          break;
        case alBottom:
          // QRect's bottom() is the last row inside, hence the + 1; right() works alike.
          G = QRect(Free.left(), Free.bottom() + 1 - C->height(), Free.width(), C->height());
          Free.setBottom(Free.bottom() - C->height());
          break;
        case alLeft:
          G = QRect(Free.left(), Free.top(), C->width(), Free.height());
          Free.setLeft(Free.left() + C->width());
          break;
        case alRight:
          G = QRect(Free.right() + 1 - C->width(), Free.top(), C->width(), Free.height());
          Free.setRight(Free.right() - C->width());
          break;
        default:
          // Free is not reduced here, so several client controls would share the same area.
          G = Free;
          break;
      }
      // A window smaller than its docked controls squeezes the client one to nothing, never below.
      G.setWidth(std::max(0, G.width()));
      G.setHeight(std::max(0, G.height()));
      C->setGeometry(G);
    }
  }
}
