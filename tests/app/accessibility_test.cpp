// What a screen reader finds in the window: the drawing area and the instructions, named, with
// the instructions' text as their description.
#include <QAccessible>

#include "support/formfixture.h"

namespace {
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
  EXPECT_EQ(View->object(), Iv);
  EXPECT_EQ(Panel->object(), Form->Panel1);
  EXPECT_EQ(Panel->text(QAccessible::Description),
            "Brisvane using Brushtool 1st Click  than Alt+Click draws Circle using brush tool. "
            "1st Click  than Ctrl+Click draws Lines using brush tool.(Hold Ctrl to mimic polyline)");
}

TEST_F(AccessibilityTest, PanelDescriptionFollowsItsCaption) {
  QAccessibleInterface* Panel = QAccessible::queryAccessibleInterface(Form->Panel1);
  ASSERT_NE(Panel, nullptr);
  struct Row {
    QString Caption, Read;
  };
  for (const Row& R : {Row{"Press\r\nhere", "Press here"}, Row{"", ""}, Row{"plain\r\n", "plain"}}) {
    Form->Panel1->setCaption(R.Caption);
    EXPECT_EQ(Panel->text(QAccessible::Description), R.Read) << R.Caption.toStdString();
    EXPECT_EQ(Panel->text(QAccessible::Name), "Instructions");
  }
}
