// SPDX-License-Identifier: MIT
// What the window shows and holds right after start-up, and how it follows resizing.
#include <QSettings>
#include <QTimer>

#include "support/formfixture.h"
#include "vcl/application.h"

namespace {
const QString Title =
    QStringLiteral("Brisvane using Brushtool 1st Click  than Alt+Click draws Circle using brush tool.");
const QColor Blue(5, 57, 89), White(255, 255, 255), Beside(37, 37, 37);

// The rows of a screenshot that are not all one colour, from Top to Bottom (excluded).
std::vector<int> RowsNotAll(const QImage& Shot, int Top, int Bottom, QColor Colour) {
  std::vector<int> Rows;
  for (int Y = Top; Y < Bottom; ++Y)
    for (int X = 0; X < Shot.width(); ++X)
      if (Shot.pixelColor(X, Y) != Colour) {
        Rows.push_back(Y);
        break;
      }
  return Rows;
}
}  // namespace

using StartupTest = FormFixture;

// The window as it first shows: its title, the image's top-left 1:1 above the panel, and, once
// the window is larger than the image, all of it with the view's background beyond.
TEST_F(StartupTest, ShowsTheTitleAndTheImageTopLeftAtFullSizeAboveThePanel) {
  ASSERT_NE(Form->windowHandle(), nullptr);
  EXPECT_EQ(Form->windowHandle()->title(), Title);
  const QImage Shot = Form->grab().toImage();
  ASSERT_EQ(Shot.size(), QSize(1065, 625));
  EXPECT_EQ(RowsNotAll(Shot, 0, 590, Blue), std::vector<int>{}) << "the view is not the image colour throughout";
  for (int Y = 590; Y < 625; ++Y)
    for (int X : {0, 5, 532, 1064}) ASSERT_NE(Shot.pixelColor(X, Y), Blue) << "the image runs into the panel at " << Y;

  const std::vector<TColor> All = Pixels();
  EXPECT_EQ(std::count(All.begin(), All.end(), StartBlue), 1920 * 1080) << "the image is not 1920 x 1080 of blue";
  EXPECT_EQ(Iv->GetLayer(0)->Bitmap->PixelFormat(), ie24RGB);

  Form->resize(2200, 1300);
  QCoreApplication::processEvents();
  const QImage Wide = Form->grab().toImage();
  EXPECT_EQ(RowsNotAll(Wide.copy(0, 0, 1920, 1080), 0, 1080, Blue), std::vector<int>{});
  EXPECT_EQ(RowsNotAll(Wide.copy(1920, 0, 280, 1265), 0, 1265, Beside), std::vector<int>{}) << "right of the image";
  EXPECT_EQ(RowsNotAll(Wide.copy(0, 1080, 1920, 185), 0, 185, Beside), std::vector<int>{}) << "below the image";
}

// A press paints the brush the program set up: white spray, a 3 x 3 round dab, on the image pixel
// under the pointer, shown on the screen pixel under it. Shift changes nothing.
TEST_F(StartupTest, PressPaintsWhiteSprayOfSizeThreeUnderThePointer) {
  Iv->BrushTool->SprayGenerator.Seed(99);
  std::vector<TPoint> Presses;
  for (int Y = 20; Y < 580; Y += 70)
    for (int X = 20; X < 1060; X += 130) Presses.push_back({X, Y});
  for (std::size_t I = 0; I < Presses.size(); ++I) Click(Presses[I], I % 2 ? Qt::ShiftModifier : Qt::NoModifier);

  const QImage Shot = Iv->grab().toImage();
  int White3x3 = 0, OffCentre = 0;
  for (TPoint P : Presses) {
    SCOPED_TRACE(testing::Message() << "press at " << P.X << "," << P.Y);
    int Here = 0;
    for (int DY = -2; DY <= 2; ++DY)
      for (int DX = -2; DX <= 2; ++DX) {
        const TColor Pixel = Iv->GetLayer(0)->Bitmap->Pixel(P.X + DX, P.Y + DY);
        const bool InDab = std::abs(DX) <= 1 && std::abs(DY) <= 1;
        EXPECT_TRUE(Pixel == StartBlue || (InDab && Pixel == TColor(0xFFFFFF))) << DX << "," << DY;
        EXPECT_EQ(Shot.pixelColor(P.X + DX, P.Y + DY), Pixel == StartBlue ? Blue : White) << DX << "," << DY;
        Here += Pixel != StartBlue;
        OffCentre += Pixel != StartBlue && (DX != 0 || DY != 0);
      }
    EXPECT_GE(Here, 1) << "the press left no paint";
    White3x3 += Here;
  }
  EXPECT_GT(OffCentre, 0) << "a brush of size 1";
  EXPECT_LT(White3x3, int(Presses.size()) * 9 * 8 / 10) << "solid, not spray";
  EXPECT_EQ(int(Painted().size()), White3x3) << "paint away from the presses";
}

// Right after start-up there is no previous point: the first Ctrl+click or Alt+click draws only its
// press's own dab, and the next one draws back to it.
TEST_F(StartupTest, FirstShapeClickOnlyRecordsItsPoint) {
  struct Row {
    const char* Name;
    Qt::KeyboardModifiers Keys;
  };
  for (const Row& R : {Row{"Ctrl", Qt::ControlModifier}, Row{"Alt", Qt::AltModifier}}) {
    SCOPED_TRACE(R.Name);
    Restart();
    Iv->BrushTool->BrushFill = iebfSolid;
    Click({400, 200}, R.Keys);
    const std::vector<TPoint> First = Painted();
    EXPECT_EQ(First.size(), 9u) << "more than the press's own dab";
    for (TPoint P : First) EXPECT_TRUE(std::abs(P.X - 400) <= 1 && std::abs(P.Y - 200) <= 1) << P.X << "," << P.Y;
    Click({490, 320}, R.Keys);
    EXPECT_GT(Painted().size(), 9u * 4) << "the second click drew nothing back to the first";
  }
}

// What a desktop reads off the program: its name, version, application id and icon, and the
// window that is its main one. The icon comes at the sizes an X11 window manager is handed, each
// the icon theme's own drawing of that size.
TEST_F(StartupTest, DesktopKnowsTheProgramByNameVersionIdAndIcon) {
  EXPECT_EQ(Application->MainForm(), Form);
  EXPECT_EQ(QCoreApplication::applicationName(), "Brisvane");
  EXPECT_EQ(QCoreApplication::applicationVersion(), "1.0.0.0");
  EXPECT_EQ(QGuiApplication::desktopFileName(), BRISVANE_APP_ID);  // Wayland's app id
  const QIcon Icon = QGuiApplication::windowIcon();
  EXPECT_EQ(Icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {64, 64}, {128, 128}}));
  for (const QSize& Size : Icon.availableSizes()) {
    const QImage Theme(QString(BRISVANE_ICON_THEME_DIR "/%1x%1/apps/" BRISVANE_APP_ID ".png").arg(Size.width()));
    EXPECT_EQ(Icon.pixmap(Size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              Theme.convertToFormat(QImage::Format_ARGB32_Premultiplied))
        << Size.width() << " px";
  }
}

// The executable's version block, as a desktop's file properties would show it.
TEST(VersionBlockTest, NamesBrisvaneAtVersionOneZeroZeroZero) {
  const QSettings Info(QStringLiteral(":/VERSIONINFO"), QSettings::IniFormat);
  for (const char* Key : {"ProductName", "FileDescription"}) EXPECT_EQ(Info.value(Key).toString(), "Brisvane") << Key;
  for (const char* Key : {"ProductVersion", "FileVersion"}) EXPECT_EQ(Info.value(Key).toString(), "1.0.0.0") << Key;
}

// At any size, given by the program, the user or the window manager's maximising, the panel keeps
// its 35 px at the bottom and the view fills the rest: the image from the top-left, its background
// beyond, up to the window's right edge and the panel's top.
TEST_F(StartupTest, ResizedOrMaximisedTheViewFillsTheClientAreaAboveThePanel) {
  const auto Check = [&] {
    QCoreApplication::processEvents();
    const int W = Form->width(), H = Form->height(), ViewH = std::max(0, H - 35);
    EXPECT_EQ(Form->Panel1->BoundsRect(), TRect(0, H - 35, W, H));
    EXPECT_EQ(Iv->BoundsRect(), TRect(0, 0, W, ViewH));
    if (W < 2 || ViewH < 2) return;
    const QImage Shot = Form->grab().toImage();
    ASSERT_EQ(Shot.size(), QSize(W, H));
    // The view's last row and column: the image where it reaches them, its background elsewhere.
    const auto Expected = [](int X, int Y) { return X < 1920 && Y < 1080 ? Blue : Beside; };
    for (int X : {0, W / 2, W - 1})
      ASSERT_EQ(Shot.pixelColor(X, ViewH - 1), Expected(X, ViewH - 1)) << "view's last row at " << X;
    for (int Y : {0, ViewH / 2, ViewH - 1})
      ASSERT_EQ(Shot.pixelColor(W - 1, Y), Expected(W - 1, Y)) << "view's last column at " << Y;
    for (int X : {0, W / 2, W - 1}) {
      ASSERT_NE(Shot.pixelColor(X, ViewH), Blue) << "the image runs into the panel at " << X;
      ASSERT_NE(Shot.pixelColor(X, ViewH), Beside) << "the view runs into the panel at " << X;
    }
  };
  struct Row {
    int Width, Height;
  };
  for (Row R : {Row{1400, 900}, Row{2200, 1300}, Row{300, 200}, Row{1065, 625}, Row{50, 20}}) {
    SCOPED_TRACE(testing::Message() << R.Width << "x" << R.Height);
    Form->resize(R.Width, R.Height);
    Check();
  }
  SCOPED_TRACE("maximised");
  Form->resize(1400, 900);
  Form->showMaximized();
  QCoreApplication::processEvents();
  ASSERT_EQ(Form->size(), Form->screen()->availableGeometry().size()) << "the window was not maximised";
  Check();
  Form->showNormal();
  QCoreApplication::processEvents();
  EXPECT_EQ(Form->size(), QSize(1400, 900)) << "restored";
  Check();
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
