// What the window shows and holds right after start-up, and how it follows resizing.
#include <QSettings>
#include <QTimer>

#include "support/formfixture.h"
#include "vcl/application.h"

namespace {
const QString FormCaption =
    QStringLiteral("Brisvane using Brushtool 1st Click  than Alt+Click draws Circle using brush tool.\r\n");
const QString PanelCaption = QStringLiteral(
    "Brisvane using Brushtool 1st Click  than Alt+Click draws Circle using brush tool.\r\n"
    "1st Click  than Ctrl+Click draws Lines using brush tool.(Hold Ctrl to mimic polyline)");
}  // namespace

using StartupTest = FormFixture;

TEST_F(StartupTest, WindowAndPanelAsLaidOut) {
  EXPECT_EQ(Form->Caption(), FormCaption);
  EXPECT_EQ(Form->windowTitle(), FormCaption.trimmed());
  EXPECT_EQ(Form->Panel1->Caption(), PanelCaption);
  EXPECT_EQ(Form->ClientRect(), TRect(0, 0, 1065, 625));
  EXPECT_EQ(Iv->BoundsRect(), TRect(0, 0, 1065, 590));
  EXPECT_EQ(Form->Panel1->BoundsRect(), TRect(0, 590, 1065, 625));
  EXPECT_TRUE(Form->KeyPreview());
  EXPECT_EQ(Form->Position(), poDefaultPosOnly);
  EXPECT_EQ(Iv->Background(), TColor(0x252525));
  EXPECT_EQ(Iv->MouseWheelParams.Value, 20);
  EXPECT_EQ(Form->font().pointSize(), 8);
  EXPECT_EQ(Application->MainForm(), Form);
  EXPECT_EQ(QCoreApplication::applicationName(), "Brisvane");
  EXPECT_EQ(QCoreApplication::applicationVersion(), "1.0.0.0");
  EXPECT_EQ(QGuiApplication::desktopFileName(), BRISVANE_APP_ID);  // Wayland's app id
  EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
}

// The executable's version block, as a desktop's file properties would show it.
TEST(VersionBlockTest, NamesBrisvaneAtVersionOneZeroZeroZero) {
  const QSettings Info(QStringLiteral(":/VERSIONINFO"), QSettings::IniFormat);
  for (const char* Key : {"ProductName", "FileDescription"}) EXPECT_EQ(Info.value(Key).toString(), "Brisvane") << Key;
  for (const char* Key : {"ProductVersion", "FileVersion"}) EXPECT_EQ(Info.value(Key).toString(), "1.0.0.0") << Key;
}

TEST_F(StartupTest, ImageBrushAndAnchorsAsSetUp) {
  const TIEBitmap* Bitmap = Iv->GetLayer(0)->Bitmap;
  EXPECT_EQ(Bitmap->Width(), 1920);
  EXPECT_EQ(Bitmap->Height(), 1080);
  EXPECT_EQ(Bitmap->PixelFormat(), ie24RGB);
  const std::vector<TColor> All = Pixels();
  EXPECT_EQ(std::count(All.begin(), All.end(), StartBlue), 1920 * 1080);

  EXPECT_EQ(Iv->BrushTool->BrushShape, iecsDefault);
  EXPECT_EQ(Iv->BrushTool->BrushSize, 3);
  EXPECT_EQ(Iv->BrushTool->BrushColor, TColor(0xFFFFFF));
  EXPECT_EQ(Iv->BrushTool->BrushFill, iebfSpray);
  EXPECT_EQ(Iv->MouseInteractGeneral, TIEMouseInteract{miBrushTool});
  EXPECT_TRUE(Iv->ShiftKeyLock.IsEmpty());
  EXPECT_TRUE(Iv->LayerOptions.Contains(loAutoUndoChangesByUser));
  EXPECT_TRUE(Iv->Proc->AutoUndo);
  EXPECT_EQ(Iv->LayersCurrent, 0);
  EXPECT_EQ(Iv->Zoom(), 100);
  EXPECT_EQ(Iv->XScr2Bmp(0, false), 0);
  EXPECT_EQ(Iv->YScr2Bmp(0, false), 0);
  EXPECT_EQ(Form->FLinePoint1, TPoint(0, 0));
  EXPECT_EQ(Form->FLinePoint2, TPoint(0, 0));
}

// What the view paints: the image's top-left 1:1, the panel below, background only beyond the image.
TEST_F(StartupTest, ShowsTheImageTopLeftAtFullSize) {
  const QImage Shot = Form->grab().toImage();
  ASSERT_EQ(Shot.size(), QSize(1065, 625));
  for (QPoint P : {QPoint(0, 0), QPoint(1064, 0), QPoint(0, 589), QPoint(1064, 589), QPoint(500, 300)})
    EXPECT_EQ(Shot.pixelColor(P), QColor(5, 57, 89)) << P.x() << "," << P.y();
  EXPECT_NE(Shot.pixelColor(5, 607), QColor(5, 57, 89));

  Form->resize(2200, 1300);
  QCoreApplication::processEvents();
  const QImage Wide = Form->grab().toImage();
  EXPECT_EQ(Wide.pixelColor(1919, 1079), QColor(5, 57, 89));
  EXPECT_EQ(Wide.pixelColor(1920, 100), QColor(37, 37, 37));
  EXPECT_EQ(Wide.pixelColor(100, 1080), QColor(37, 37, 37));
}

TEST_F(StartupTest, ResizingKeepsThePanelDockedAtItsHeight) {
  struct Row {
    int Width, Height;
  };
  for (Row R : {Row{1400, 900}, Row{300, 200}, Row{1065, 625}, Row{50, 20}}) {
    SCOPED_TRACE(testing::Message() << R.Width << "x" << R.Height);
    Form->resize(R.Width, R.Height);
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->Panel1->BoundsRect(), TRect(0, R.Height - 35, R.Width, R.Height));
    EXPECT_EQ(Iv->BoundsRect(), TRect(0, 0, R.Width, std::max(0, R.Height - 35)));
  }
}

TEST_F(StartupTest, PanelDrawsItsCaptionOnOneCentredLine) {
  const QImage Panel = Form->Panel1->grab().toImage();
  const QColor Face = Panel.pixelColor(Panel.width() / 2, 2);
  int Top = Panel.height(), Bottom = -1, Left = Panel.width(), Right = -1;
  for (int Y = 2; Y < Panel.height() - 2; ++Y)
    for (int X = 2; X < Panel.width() - 2; ++X)
      if (Panel.pixelColor(X, Y).lightness() < Face.lightness() - 80) {
        Top = std::min(Top, Y);
        Bottom = std::max(Bottom, Y);
        Left = std::min(Left, X);
        Right = std::max(Right, X);
      }
  ASSERT_GE(Bottom, 0) << "no text drawn";
  const int LineHeight = QFontMetrics(Form->Panel1->font()).height();
  EXPECT_LE(Bottom - Top + 1, LineHeight) << "caption wrapped onto a second line";
  EXPECT_NEAR((Top + Bottom) / 2.0, Panel.height() / 2.0, 3);
  EXPECT_NEAR((Left + Right) / 2.0, Panel.width() / 2.0, 3);
}

TEST(ApplicationTest, RunReturnsWhenTheMainFormClosesAndTakesTheForms) {
  TForm5* Main = nullptr;
  Application->CreateForm(Main);
  const QPointer<TForm5> Watch(Main);
  bool ShownWhileRunning = false;
  QTimer::singleShot(0, Main, [&] {
    ShownWhileRunning = Main->isVisible();
    Main->close();
  });
  Application->Run();  // returns only once the loop has ended
  EXPECT_TRUE(ShownWhileRunning);
  EXPECT_TRUE(Watch.isNull());
  Form5 = nullptr;
}
