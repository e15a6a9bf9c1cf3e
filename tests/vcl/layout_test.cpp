// The toolkit layer: forms built from their stored layout, docking, captions, and the input
// state that handlers read.
#include "support/formfixture.h"
#include "vcl/application.h"
#include "vcl/caption.h"
#include "vcl/input.h"
#include "winapi/winapi.h"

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

TEST(WinApiTest, PtInRectTakesLeftAndTopOnly) {
  const TRect R(10, 20, 30, 40);
  struct Row {
    TPoint P;
    bool Inside;
  };
  for (Row Q : {Row{{10, 20}, true}, Row{{29, 39}, true}, Row{{30, 25}, false}, Row{{15, 40}, false},
                Row{{9, 25}, false}, Row{{15, 19}, false}})
    EXPECT_EQ(PtInRect(R, Q.P) != 0, Q.Inside) << Q.P.X << "," << Q.P.Y;
  EXPECT_FALSE(PtInRect(TRect(), TPoint()));
}

namespace {
// A form class with no stored layout of its own.
class TBareForm : public TForm {
 public:
  using TForm::TForm;
};

class InputStateTest : public FormFixture {
 protected:
  struct Seen {
    TPoint Client;
    SHORT Ctrl, Alt;
  };
  // What a handler running inside this press reads.
  Seen PressAndRead(QPoint Logical, Qt::KeyboardModifiers Keys) {
    Seen Read{};
    auto Connection = QObject::connect(Iv, &TImageEnView::OnUserInteraction, Iv, [&](TObject*, TIEUserInteractionEvent, int) {
      Read = {Form->ScreenToClient(Mouse.CursorPos()), GetKeyState(VK_CONTROL), GetKeyState(VK_MENU)};
    });
    Send::Press(Iv, Logical, Keys);
    Send::Release(Iv, Logical, Keys);
    QObject::disconnect(Connection);
    return Read;
  }
};
}  // namespace

TEST_F(InputStateTest, HandlersSeeThePressTheyRunIn) {
  Form->move(300, 170);
  QCoreApplication::processEvents();
  struct Row {
    QPoint At;
    Qt::KeyboardModifiers Keys;
    bool Ctrl, Alt;
  };
  const Row Rows[] = {{{10, 20}, Qt::NoModifier, false, false},
                      {{500, 300}, Qt::ControlModifier, true, false},
                      {{0, 0}, Qt::AltModifier, false, true},
                      {{1064, 589}, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, true, true}};
  for (const Row& R : Rows) {
    SCOPED_TRACE(testing::Message() << R.At.x() << "," << R.At.y());
    const Seen S = PressAndRead(R.At, R.Keys);
    EXPECT_EQ(S.Client, TPoint(R.At.x(), R.At.y()));
    EXPECT_EQ(S.Ctrl < 0, R.Ctrl);
    EXPECT_EQ(S.Alt < 0, R.Alt);
  }
  EXPECT_EQ(Form->ClientToScreen(Form->ScreenToClient({777, 555})), TPoint(777, 555));
}

// Positions far past int's range are held at ±2^30 device pixels, so that adding the window's
// screen origin cannot overflow and the handler reads back the point the press was sent to.
TEST_F(InputStateTest, PressFarOffAMovedWindowReadsBackWhereItWasSent) {
  constexpr int Limit = 1 << 30;
  struct Row {
    QPoint Window;
    QPointF At;
    TPoint Client;
  };
  const Row Rows[] = {{{-294, 0}, {-3e9, 10}, {-Limit, 10}},
                      {{0, -40}, {10, -3e9}, {10, -Limit}},
                      {{700, 300}, {3e9, 3e9}, {Limit, Limit}},
                      {{700, 300}, {-1e6, 2e7}, {-1000000, 20000000}}};
  for (const Row& R : Rows) {
    SCOPED_TRACE(testing::Message() << R.At.x() << "," << R.At.y());
    Form->move(R.Window);
    QCoreApplication::processEvents();
    Send::Press(Iv, R.At);
    EXPECT_EQ(Form->ScreenToClient(Mouse.CursorPos()), R.Client);
  }
}

TEST(StoredLayoutTest, FormsBuildFromTheirOwnLayoutOnly) {
  TBareForm Bare;
  EXPECT_FALSE(Bare.LoadLayout()) << "a class without a layout must not borrow another's";

  TForm5* Made = nullptr;
  Application->CreateForm(Made);
  ASSERT_NE(Made, nullptr);
  EXPECT_EQ(Made->Iv, Made->findChild<TImageEnView*>("Iv"));
  EXPECT_EQ(Made->Panel1, Made->findChild<TPanel*>("Panel1"));
  EXPECT_EQ(Made->Iv->Align(), alClient);
  EXPECT_EQ(Made->Panel1->Align(), alBottom);
  // The create handler ran, bound through the layout, before the form was ever shown.
  EXPECT_FALSE(Made->isVisible());
  EXPECT_EQ(Made->Iv->GetLayer(0)->Bitmap->Width(), 1920);
  EXPECT_EQ(Made->Iv->BrushTool->BrushSize, 3);
  delete Made;
  Form5 = nullptr;
}

TEST(AlignTest, DockedControlsKeepTheirDepthAndTheClientOneTakesTheRest) {
  TForm Parent;
  Parent.resize(400, 300);
  auto Make = [&](TAlign Align, QSize Size) {
    auto* C = new TControl(&Parent);
    C->resize(Size);
    C->setAlign(Align);
    return C;
  };
  TControl* Top = Make(alTop, {10, 20});
  TControl* Bottom = Make(alBottom, {10, 35});
  TControl* Left = Make(alLeft, {50, 10});
  TControl* Right = Make(alRight, {60, 10});
  TControl* Client = Make(alClient, {1, 1});
  TControl* Free = Make(alNone, {7, 8});
  Free->move(3, 4);
  AlignControls(&Parent);
  EXPECT_EQ(Top->geometry(), QRect(0, 0, 400, 20));
  EXPECT_EQ(Bottom->geometry(), QRect(0, 265, 400, 35));
  EXPECT_EQ(Left->geometry(), QRect(0, 20, 50, 245));
  EXPECT_EQ(Right->geometry(), QRect(340, 20, 60, 245));
  EXPECT_EQ(Client->geometry(), QRect(50, 20, 290, 245));
  EXPECT_EQ(Free->geometry(), QRect(3, 4, 7, 8));
}
