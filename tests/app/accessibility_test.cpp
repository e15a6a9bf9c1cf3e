// SPDX-License-Identifier: MIT
// What a screen reader finds in the window: a window holding the drawing area (a canvas) and the
// instructions (static text with a Text interface over the caption), named and described.
#include <QAccessible>
#include <cstdlib>

#include "support/formfixture.h"

namespace {
// Looks at direct children only and returns the first whose accessible name matches, or nullptr if
// there is none. A child without an interface is passed over.
QAccessibleInterface* ChildNamed(QAccessibleInterface* Parent, const QString& Name) {
  for (int I = 0; I < Parent->childCount(); ++I)
    if (QAccessibleInterface* Child = Parent->child(I); Child && Child->text(QAccessible::Name) == Name) return Child;
  return nullptr;
}
}  // namespace

using AccessibilityTest = FormFixture;

TEST_F(AccessibilityTest, ViewAndPanelAreNamedChildrenOfTheWindow) {
  QAccessibleInterface* Window = QAccessible::queryAccessibleInterface(Form);
  ASSERT_NE(Window, nullptr);
  QAccessibleInterface* View = ChildNamed(Window, "Drawing area");
  QAccessibleInterface* Panel = ChildNamed(Window, "Instructions");
  ASSERT_NE(View, nullptr) << "no named drawing area among the window's children";
  ASSERT_NE(Panel, nullptr) << "no named instructions among the window's children";
  // A matching name alone could belong to another widget, so each interface is also traced back to
  // the object it speaks for.
  EXPECT_EQ(View->object(), Iv);
  EXPECT_EQ(Panel->object(), Form->Panel1);
  EXPECT_EQ(View->text(QAccessible::Description),
            "Press and drag to paint white spray. After a click, a Ctrl+click draws a straight stroke back to that "
            "point and an Alt+click a dotted circle around it. The mouse wheel zooms. Ctrl+Z undoes the last step and "
            "Ctrl+Y redoes it.");
  // Compared character for character, double spaces included, so any tidying of the caption's text
  // shows up here.
  EXPECT_EQ(Panel->text(QAccessible::Description),
            "Brisvane using Brushtool 1st Click  than Alt+Click draws Circle using brush tool. "
            "1st Click  than Ctrl+Click draws Lines using brush tool.(Hold Ctrl to mimic polyline)");
}

TEST_F(AccessibilityTest, PanelDescriptionFollowsItsCaption) {
  // Fetched once and kept through all the captions below: a client holding an old interface must
  // still read the current text.
  QAccessibleInterface* Panel = QAccessible::queryAccessibleInterface(Form->Panel1);
  ASSERT_NE(Panel, nullptr);
  struct Row {
    QString Caption, Read;
  };
  // A line break inside the caption reads as one space and a trailing one vanishes. The name must
  // stay the same throughout, whatever the caption says.
  for (const Row& R : {Row{"Press\r\nhere", "Press here"}, Row{"", ""}, Row{"plain\r\n", "plain"}}) {
    Form->Panel1->setCaption(R.Caption);
    EXPECT_EQ(Panel->text(QAccessible::Description), R.Read) << R.Caption.toStdString();
    EXPECT_EQ(Panel->text(QAccessible::Name), "Instructions");
  }
}

TEST_F(AccessibilityTest, RolesAreWindowCanvasAndStaticText) {
  struct Row {
    QObject* Object;
    QAccessible::Role Role;
  };
  // One row for each object; the role is asked of the interface Qt finds for it, so a widget whose
  // own interface failed to register would show here with another role.
  for (const Row& R : {Row{Form, QAccessible::Window}, Row{Iv, QAccessible::Canvas}, Row{Form->Panel1, QAccessible::StaticText}}) {
    QAccessibleInterface* Interface = QAccessible::queryAccessibleInterface(R.Object);
    ASSERT_NE(Interface, nullptr) << R.Object->objectName().toStdString();
    EXPECT_EQ(Interface->role(), R.Role) << R.Object->objectName().toStdString();
  }
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(Iv)->text(QAccessible::Description).isEmpty())
      << "the drawing area does not say what the mouse does";
}

// The panel's Text interface reads the caption as it is drawn: one line, its characters where
// they are painted.
TEST_F(AccessibilityTest, PanelTextIsTheCaptionWithItsLettersWhereTheyAreDrawn) {
  Form->Panel1->setCaption("Press\r\nhere");
  QAccessibleTextInterface* Text = QAccessible::queryAccessibleInterface(Form->Panel1)->textInterface();
  ASSERT_NE(Text, nullptr) << "the panel has no Text interface";
  // Five letters, one space for the whole "\r\n", and four letters: offsets count the line as
  // shown, not the caption as stored.
  EXPECT_EQ(Text->characterCount(), 10);
  struct Slice {
    int Start, End;
    QString Read;
  };
  // Offsets out of range are clamped, not refused: -3 to 2 reads from 0, and 8 to 99 stops at 10.
  // An end before its start, or a start past the end, gives an empty string.
  for (const Slice& S : {Slice{0, -1, "Press here"}, Slice{0, 5, "Press"}, Slice{6, 10, "here"}, Slice{-3, 2, "Pr"},
                         Slice{8, 99, "re"}, Slice{7, 3, ""}, Slice{12, 20, ""}})
    EXPECT_EQ(Text->text(S.Start, S.End), S.Read) << S.Start << ".." << S.End;

  // In screen coordinates, because characterRect answers in them.
  const QRect Panel(Form->Panel1->mapToGlobal(QPoint(0, 0)), Form->Panel1->size());
  int PreviousRight = Panel.left() - 1;
  for (int Offset = 0; Offset < Text->characterCount(); ++Offset) {
    const QRect Box = Text->characterRect(Offset);
    EXPECT_TRUE(Panel.contains(Box)) << "letter " << Offset << " outside the panel";
    // QRect::right() is the last column inside, so a box ending at 49 is normally followed by one
    // starting at 50. The check lets neighbours overlap by one pixel: 49 passes, 48 fails.
    EXPECT_GT(Box.left(), PreviousRight - 1) << "letter " << Offset << " before the one ahead of it";
    PreviousRight = Box.right();
    // A box with no width has no pixel of its own, so its centre can't be expected to lead back to
    // the same offset.
    if (Box.width() > 0) {
      EXPECT_EQ(Text->offsetAtPoint(Box.center()), Offset);
    }
  }
  // Centred, as drawn: equal margins either side, to a pixel.
  const int LeftMargin = Text->characterRect(0).left() - Panel.left();
  // PreviousRight now holds the last letter's right edge, so the difference counts the free
  // columns after the line. Halving an odd remainder leaves one side a pixel wider, hence the
  // tolerance of 1.
  EXPECT_LE(std::abs(LeftMargin - (Panel.right() - PreviousRight)), 1) << "the line is not centred";
  // The offsets just before the first of the ten characters and just after the last.
  for (int Outside : {-1, 10}) EXPECT_TRUE(Text->characterRect(Outside).isEmpty()) << Outside;
  // The panel's corner lies in the margin, above and to the left of the centred line.
  EXPECT_EQ(Text->offsetAtPoint(Panel.topLeft()), -1);
}

// Without a layout's name and description, the view names itself and says what the mouse does.
TEST(AccessibleView, ABareViewIsANamedCanvasSayingWhatTheMouseDoes) {
  TImageEnView View;
  QAccessibleInterface* Interface = QAccessible::queryAccessibleInterface(&View);
  ASSERT_NE(Interface, nullptr);
  EXPECT_EQ(Interface->role(), QAccessible::Canvas);
  EXPECT_EQ(Interface->text(QAccessible::Name), "Image");
  EXPECT_EQ(Interface->text(QAccessible::Description), "Press and drag to paint; the mouse wheel zooms.");
  // The same interface is asked again after the setters: the built-in texts are only a fallback,
  // and a name or description set later takes their place.
  View.setAccessibleName("Sketch");
  View.setAccessibleDescription("Drag to draw.");
  EXPECT_EQ(Interface->text(QAccessible::Name), "Sketch");
  EXPECT_EQ(Interface->text(QAccessible::Description), "Drag to draw.");
}
