// SPDX-License-Identifier: MIT
// The scale changing under a running window, as it does when the window moves to a monitor of
// another scale and back, or when the desktop's DPI setting changes: the window keeps its size in
// 96-dpi units, its panel and caption, and exact painting.
#include <signal.h>

#include <QFile>
#include <QRect>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>

#include "pixels.h"
#include "programfixture.h"

namespace {

struct Monitor {
  QString Name;
  QRect Area;  // on the root window, device pixels
  int Scale;
};

const Monitor Left{"LEFT", {0, 0, 1300, 1400}, 1};
const Monitor Right{"RIGHT", {1300, 0, 2300, 1400}, 2};

// The rows from the bottom of the window that are neither image nor the view's background.
int PanelHeight(const QImage& Shot) {
  int Rows = 0;
  for (int Y = Shot.height() - 1; Y >= 0; --Y, ++Rows) {
    const QRgb P = Shot.pixel(Shot.width() / 2, Y);
    if (P == ImageBlue || P == Around) break;
  }
  return Rows;
}

// The caption's dark ink in that area.
QRect Ink(const QImage& Shot, const QRect& Area) {
  QRect Box;
  for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
    for (int X = Area.left(); X <= Area.right(); ++X)
      if (qGray(Shot.pixel(X, Y)) < 100) Box = Box.united(QRect(X, Y, 1, 1));
  return Box;
}

QRect WhiteBox(const QImage& Shot, QPoint P) {
  QRect Box;
  for (const QPoint& W : WhitePixels(Shot, QRect(P.x() - 3, P.y() - 3, 7, 7))) Box = Box.united(QRect(W, QSize(1, 1)));
  return Box;
}

}  // namespace

class ScaleChange : public ProgramFixture {
 protected:
  // The window's size once it is Expected, or as it is when waiting gave up.
  QSize AwaitSize(QSize Expected) {
    QSize Size;
    for (int Try = 0; Try < 100; ++Try) {
      Size = WindowSize();
      if (Size == Expected) break;
      QThread::msleep(50);
    }
    Geometry.setSize(Size);
    return Size;
  }

  QSize WindowSize() {
    int W = -1, H = -1;
    for (const QString& Line : Xdo({"getwindowgeometry", "--shell", WindowId}).split('\n')) {
      if (Line.startsWith("WIDTH=")) W = Line.section('=', 1).toInt();
      if (Line.startsWith("HEIGHT=")) H = Line.section('=', 1).toInt();
    }
    return {W, H};
  }

  // What must hold at this scale: size, panel, caption and an exact click at Click,
  // with the dabs clicked earlier at Kept still where they were in the image.
  void Check(int Scale, QPoint Click, const std::vector<QPoint>& Kept) {
    SCOPED_TRACE("at scale " + std::to_string(Scale));
    MoveTo(Click);
    Xdo({"click", "--repeat", "20", "--delay", "1", "1"});
    std::vector<QPoint> All = Kept;
    All.push_back(Click);
    const std::optional<QImage> Shot = Await([&](const QImage& I) {
      return I.size() == QSize(1065, 625) * Scale &&
             std::all_of(All.begin(), All.end(), [&](QPoint P) { return WhiteBox(I, P).isValid(); });
    });
    ASSERT_TRUE(Shot) << "no window of " << 1065 * Scale << "x" << 625 * Scale << " with the dabs on it";
    EXPECT_EQ(PanelHeight(*Shot), 35 * Scale);
    const QRect Panel(0, Shot->height() - 35 * Scale, Shot->width(), 35 * Scale);
    // Inside the bevel; clipped text would run up to its edges.
    const QRect Inner = Panel.adjusted(3 * Scale, 3 * Scale, -3 * Scale, -3 * Scale);
    const QRect Caption = Ink(*Shot, Inner);
    ASSERT_TRUE(Caption.isValid()) << "no caption in the panel";
    EXPECT_TRUE(Inner.adjusted(1, 1, -1, -1).contains(Caption))
        << "the caption (" << Caption.x() << ", " << Caption.y() << ", " << Caption.width() << " x " << Caption.height()
        << ") runs into the panel's edge";
    EXPECT_LT(Caption.height(), Panel.height() / 2) << "the caption is not on one line";
    EXPECT_LE(std::abs(Caption.center().x() - Panel.center().x()), 2 * Scale) << "the caption is not centred";
    EXPECT_LE(std::abs(Caption.center().y() - Panel.center().y()), 2 * Scale) << "the caption is not centred";
    for (const QPoint& P : All) {
      const QRect Box = WhiteBox(*Shot, P);
      EXPECT_EQ(Box, QRect(P - QPoint(1, 1), QSize(3, 3)))
          << "dab at (" << P.x() << ", " << P.y() << ") found at " << Box.x() << ", " << Box.y() << " " << Box.width()
          << "x" << Box.height();
    }
  }
};

class TwoMonitors : public ScaleChange {
 protected:
  TwoMonitors() {
    ScreenSize = QSize(3600, 1400);
    ProgramEnvironment << QString("QT_SCREEN_SCALE_FACTORS=%1=%2;%3=%4").arg(Left.Name).arg(Left.Scale).arg(Right.Name).arg(Right.Scale);
    BeforeProgram = [this] {
      // The left one takes the screen's only output, whose own monitor would span both.
      for (const Monitor& M : {Left, Right})
        XTool("xrandr", {"--setmonitor", M.Name,
                         QString("%1/%2x%3/%4+%5+%6").arg(M.Area.width()).arg(M.Area.width() / 4).arg(M.Area.height())
                             .arg(M.Area.height() / 4).arg(M.Area.x()).arg(M.Area.y()),
                         M.Name == Left.Name ? "screen" : "none"});
    };
  }

  // Moves the window's top-left corner to a point on the root window and waits for its new size.
  QSize MoveWindow(QPoint At, QSize Expected) {
    Xdo({"windowmove", WindowId, QString::number(At.x()), QString::number(At.y())});
    Geometry.moveTopLeft(At);
    return AwaitSize(Expected);
  }
};

TEST_F(TwoMonitors, MovedAcrossAndBackTheWindowKeepsItsSizeInUnitsItsPanelAndExactClicks) {
  ASSERT_EQ(Geometry.size(), QSize(1065, 625)) << "the window did not open on the monitor of scale 1";
  // At 100 % the view shows the image's top-left 1:1 on either monitor, so earlier dabs stay put.
  Check(1, {301, 201}, {});
  EXPECT_EQ(MoveWindow(Right.Area.topLeft() + QPoint(50, 40), {2130, 1250}), QSize(2130, 1250));
  Check(2, {503, 405}, {{301, 201}});
  EXPECT_EQ(MoveWindow(Left.Area.topLeft() + QPoint(30, 20), {1065, 625}), QSize(1065, 625));
  Check(1, {602, 303}, {{301, 201}, {503, 405}});
}

// The scale changes under input: the window crosses to the other monitor while a drag is under
// way, and again right after a burst of wheel notches has zoomed it out. The drag paints on where
// the pointer goes in the image, and what the window shows is what it shows once painted anew.
TEST_F(TwoMonitors, MovedAcrossMidDragAndRightAfterAZoomedOutBurstTheWindowPaintsExactly) {
  ASSERT_EQ(Geometry.size(), QSize(1065, 625)) << "the window did not open on the monitor of scale 1";
  // At 100 % a window pixel is an image pixel on either monitor.
  const Path Drag{{100, 100}, {200, 100}, {300, 150}, {400, 300}, {600, 300}};
  Press(Drag[0]);
  MoveTo(Drag[1]);
  MoveTo(Drag[2]);
  ASSERT_TRUE(Await([&](const QImage& I) { return WhiteNear(I, Drag[2]); })) << "the drag does not paint";
  ASSERT_EQ(MoveWindow(Right.Area.topLeft() + QPoint(50, 40), {2130, 1250}), QSize(2130, 1250));
  MoveTo(Drag[3]);
  MoveTo(Drag[4]);
  Release();
  const QRect View2(0, 0, 2130, 1180);
  const std::optional<QImage> Drawn =
      Await([&](const QImage& I) { return I.size() == QSize(2130, 1250) && !FirstBare(I, Drag); });
  ASSERT_TRUE(Drawn) << "bare at "
                     << testing::PrintToString(FirstBare(Drawn ? *Drawn : Shot(), Drag).value_or(QPoint(-1, -1)));
  EXPECT_EQ(FarFrom(WhitePixels(*Drawn, View2), Drag, 3.0), std::vector<QPoint>{});

  // Six notches away (26 %), sent faster than the window paints, and the move at once after them.
  MoveTo({500, 300});
  Xdo({"click", "--repeat", "6", "--delay", "1", "4"});
  ASSERT_EQ(MoveWindow(Left.Area.topLeft() + QPoint(30, 20), {1065, 625}), QSize(1065, 625));
  const auto ZoomedOut = [](const QImage& I) {
    return I.size() == QSize(1065, 625) && I.pixel(900, 200) == Around && I.pixel(100, 100) != Around;
  };
  const std::optional<QImage> Shown = Await(ZoomedOut);
  ASSERT_TRUE(Shown) << "the window did not show the image zoomed out at scale 1";
  // The stroke still shows, zoomed out: lighter than the image along its first stretch.
  int Light = 0;
  for (int X = 26; X <= 52; ++X) Light += qGray(Shown->pixel(X, 26)) > qGray(ImageBlue) + 10;
  EXPECT_GT(Light, 0) << "the stroke is gone from the zoomed-out view";
  // Painted anew, once unmapped and mapped again, the window must show the same pixels.
  Xdo({"windowunmap", "--sync", WindowId});
  Xdo({"windowmap", "--sync", WindowId});
  int Differ = -1;
  const std::optional<QImage> Again = Await([&](const QImage& I) {
    if (I.size() != Shown->size()) return false;
    Differ = 0;
    for (int Y = 0; Y < I.height(); ++Y)
      for (int X = 0; X < I.width(); ++X) Differ += I.pixel(X, Y) != Shown->pixel(X, Y);
    return Differ == 0;
  });
  EXPECT_TRUE(Again) << Differ << " pixels differ from the window painted anew";
}

// The desktop's settings daemon announces the font DPI (Xft/DPI, in 1024ths), which is how a
// desktop's scale setting reaches a running program on X11.
class DesktopDpi : public ScaleChange {
 protected:
  DesktopDpi() {
    ScreenSize = QSize(2400, 1400);  // room for the window at scale 2
    BeforeProgram = [this] {
      ASSERT_TRUE(Settings.isValid());
      SetDpi(96);
      QProcessEnvironment Env = IsolatedEnvironment();
      Env.insert("DISPLAY", Display);
      Daemon.setProcessEnvironment(Env);
      Daemon.setChildProcessModifier(DieWithParent);
      Daemon.setProcessChannelMode(QProcess::MergedChannels);
      Daemon.start("xsettingsd", {"-c", Settings.filePath("xsettingsd.conf")});
      ASSERT_TRUE(Daemon.waitForStarted(10000)) << "cannot start xsettingsd";
      // It says it has loaded the settings before it owns their selection, and a program that
      // starts while no one owns it never hears of a change.
      QByteArray Said;
      for (int Try = 0; Try < 100 && !Said.contains("Took ownership"); ++Try) {
        Daemon.waitForReadyRead(100);
        Said += Daemon.readAll();
      }
      ASSERT_TRUE(Said.contains("Took ownership")) << "xsettingsd never took the settings selection:\n"
                                                   << Said.toStdString();
    };
  }
  void TearDown() override {
    ProgramFixture::TearDown();
    Stop(Daemon, true);
  }

  // Writes the setting, and when the daemon runs, has it announce it.
  void SetDpi(int Dpi) {
    QFile Conf(Settings.filePath("xsettingsd.conf"));
    ASSERT_TRUE(Conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Conf.write(QString("Xft/DPI %1\n").arg(Dpi * 1024).toUtf8());
    Conf.close();
    if (Daemon.state() == QProcess::Running) ::kill(pid_t(Daemon.processId()), SIGHUP);
  }

  QTemporaryDir Settings;
  QProcess Daemon;
};

TEST_F(DesktopDpi, ChangedAndBackTheWindowKeepsItsSizeInUnitsItsPanelAndExactClicks) {
  ASSERT_EQ(Geometry.size(), QSize(1065, 625)) << "the window did not open at scale 1";
  Check(1, {301, 201}, {});
  SetDpi(192);
  EXPECT_EQ(AwaitSize({2130, 1250}), QSize(2130, 1250)) << "the window did not follow the DPI to scale 2";
  Check(2, {503, 405}, {{301, 201}});
  SetDpi(96);
  EXPECT_EQ(AwaitSize({1065, 625}), QSize(1065, 625)) << "the window did not follow the DPI back to scale 1";
  Check(1, {602, 303}, {{301, 201}, {503, 405}});
}
