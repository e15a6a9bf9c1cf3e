// SPDX-License-Identifier: MIT
// Captions: the layout's line breaks, and the caption on one line where it is drawn and where the
// window system shows it as the title.
#include "support/formfixture.h"
#include "vcl/caption.h"

TEST(CaptionTest, LayoutLineBreaksBecomeCrLfAndDrawOnOneLine) {
  struct Row {
    QString Layout, Caption, Drawn;
  };
  const Row Rows[] = {
      {"a  b", "a  b", "a  b"},
      {"one.\ntwo", "one.\r\ntwo", "one. two"},
      {"one.\r\ntwo", "one.\r\ntwo", "one. two"},
      {"end.\n", "end.\r\n", "end."},
      {"\n\nx", "\r\n\r\nx", " x"},
      // Other control characters and the Unicode line breaks draw as line breaks do.
      {"tab\there", "tab\there", "tab here"},
      {"bell\a\x1b[0m", "bell\a\x1b[0m", "bell [0m"},
      {QString::fromUtf8("c1\u0085next\u2028line\u2029end\x7f"), QString::fromUtf8("c1\u0085next\u2028line\u2029end\x7f"),
       "c1 next line end"},
      {QString("nul") + QChar(0) + "x\v\f", QString("nul") + QChar(0) + "x\v\f", "nul x"},
      {QString::fromUtf8("Größe – ok"), QString::fromUtf8("Größe – ok"), QString::fromUtf8("Größe – ok")},
  };
  for (const Row& R : Rows) {
    EXPECT_EQ(CaptionFromLayout(R.Layout), R.Caption) << R.Layout.toStdString();
    EXPECT_EQ(SingleLine(R.Caption), R.Drawn) << R.Layout.toStdString();
  }
}

// What the window system gets as the title: the caption on one line, literally, while the
// form keeps the caption exactly as it was set.
TEST_F(FormFixture, WindowTitleIsTheCaptionOnOneLine) {
  struct Row {
    QString Caption, Title;
  };
  const Row Rows[] = {
      {"Brisvane\r\n", "Brisvane"},
      {"one\r\ntwo\tthree\x1b", "one two three"},
      {"saved [*] or not", "saved [*] or not"},
      {"[*][*]", "[*][*]"},
  };
  for (const Row& R : Rows) {
    Form->setCaption(R.Caption);
    EXPECT_EQ(Form->Caption(), R.Caption);
    ASSERT_NE(Form->windowHandle(), nullptr);
    EXPECT_EQ(Form->windowHandle()->title(), R.Title) << R.Caption.toStdString();
    Form->setWindowModified(true);  // the toolkit's marker must not appear either
    EXPECT_EQ(Form->windowHandle()->title(), R.Title) << R.Caption.toStdString();
    Form->setWindowModified(false);
  }
}
