// SPDX-License-Identifier: MIT
#include "vcl/panel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPainter>
#include <qdrawutil.h>

#include "vcl/accessible.h"
#include "vcl/caption.h"

namespace {

// The caption as the panel paints it: one line, centred. Its characters' boxes are where they
// are drawn, so a magnifier or a screen reader's highlight lands on them.
class TAccessiblePanel : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  // The role is fixed here; name, description and screen rectangle come from QAccessibleWidget,
  // which reads them from the panel.
  explicit TAccessiblePanel(TPanel* Panel) : QAccessibleWidget(Panel, QAccessible::StaticText) {}

  // The text interface is a second base with its own address inside the object. The result leaves
  // as void*, so the cast must come first, or the caller would read the wrong base.
  void* interface_cast(QAccessible::InterfaceType Type) override {
    if (Type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(Type);
  }

  QAccessible::State state() const override {
    QAccessible::State State = QAccessibleWidget::state();
    State.readOnly = true;
    return State;
  }

  QString text(int StartOffset, int EndOffset) const override {
    const QString Line = Shown();
    StartOffset = qBound(0, StartOffset, Line.size());
    // A negative end means the end of the line. Otherwise the end is held at or after the start,
    // so the length below can't go negative; mid() takes -1 as "all the rest". On "Press here", 7
    // to 3 becomes 7 to 7 and gives nothing.
    EndOffset = EndOffset < 0 ? Line.size() : qBound(StartOffset, EndOffset, Line.size());
    return Line.mid(StartOffset, EndOffset - StartOffset);
  }
  int characterCount() const override { return Shown().size(); }
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}

  // Static text: nothing to select.
  void selection(int, int* StartOffset, int* EndOffset) const override { *StartOffset = *EndOffset = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  void scrollToSubstring(int, int) override {}

  QRect characterRect(int Offset) const override {
    const QString Line = Shown();
    if (Offset < 0 || Offset >= Line.size()) return {};
    const QFontMetrics Metrics(widget()->font());
    const QPoint Origin = LineOrigin(Metrics, Line);
    // Measures the whole text before the letter rather than adding up single letters, so kerning
    // between them is counted.
    const int Left = Origin.x() + Metrics.horizontalAdvance(Line.left(Offset));
    const QRect Box(Left, Origin.y(), Metrics.horizontalAdvance(Line.mid(Offset, 1)), Metrics.height());
    return QRect(widget()->mapToGlobal(Box.topLeft()), Box.size());
  }
  int offsetAtPoint(const QPoint& Screen) const override {
    const QString Line = Shown();
    const QFontMetrics Metrics(widget()->font());
    const QPoint Point = widget()->mapFromGlobal(Screen) - LineOrigin(Metrics, Line);
    // The inverse of characterRect: above, below or left of the line is no letter. The loop then
    // takes the first letter whose right edge lies beyond the point, and a point past the last one
    // falls through to -1.
    if (Point.y() < 0 || Point.y() >= Metrics.height() || Point.x() < 0) return -1;
    for (int I = 0; I < Line.size(); ++I)
      if (Point.x() < Metrics.horizontalAdvance(Line.left(I + 1))) return I;
    return -1;
  }
  // Plain text, one run over the whole caption.
  QString attributes(int, int* StartOffset, int* EndOffset) const override {
    *StartOffset = 0;
    *EndOffset = characterCount();
    return {};
  }

 private:
  // Read from the panel on each call, so the interface holds no copy that could go stale.
  QString Shown() const { return SingleLine(static_cast<const TPanel*>(object())->Caption()); }
  QPoint LineOrigin(const QFontMetrics& Metrics, const QString& Line) const {
    // A line wider than the panel gets a negative offset and overhangs both sides: 160 pixels in a
    // panel of 100 start at -30.
    const QRect Area = widget()->rect();
    return {Area.left() + (Area.width() - Metrics.horizontalAdvance(Line)) / 2,
            Area.top() + (Area.height() - Metrics.height()) / 2};
  }
};

QAccessibleInterface* MakeAccessiblePanel(QObject* Object) {
  return new TAccessiblePanel(static_cast<TPanel*>(Object));
}

}  // namespace

TPanel::TPanel(QWidget* Parent) : TControl(Parent) {
  // The static's initialiser runs once, at the first panel built; the comma operator only supplies
  // a value to store.
  static const bool Registered = (RegisterAccessible("TPanel", MakeAccessiblePanel), true);
  (void)Registered;
}

void TPanel::setCaption(const QString& Value) {
  // Taken before FCaption is overwritten, since the event below needs the old text as well as the
  // new.
  const QString Shown = SingleLine(FCaption);
  FCaption = CaptionFromLayout(Value);
  // What the panel shows is what a screen reader reads, and it hears of a change.
  setAccessibleDescription(SingleLine(FCaption));
  // Reported as a replacement of the whole line from offset 0. FCaption is already set, so a
  // listener that reads the text back in answer gets the new one.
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
