// SPDX-License-Identifier: MIT
// The program on Wayland at the fractional scales desktops offer (125 %, 150 %), under a headless
// sway of its own, with real pointer input (a virtual pointer, which sway takes as a mouse) and
// read back from the compositor's capture of its output (grim), in device pixels.
//
// Where the compositor offers fractional scale, the toolkit draws the window at that scale and
// the compositor shows its buffer as it is: the image is 1:1 in device pixels and a click paints
// exactly on the pointer's device pixel. Where it offers none (only whole buffer scales exist
// there), the window is drawn at the next whole scale and the compositor scales it down, which
// no client can undo: then only where the clicks land is checked, through the centre of each
// resampled dab.
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "pixels.h"
#include "programfixture.h"
#include "waylandwire.h"

namespace {

constexpr int ToolTimeoutMs = 10000;
// The output's size in logical pixels, whatever the scale.
constexpr int LogicalWidth = 1280, LogicalHeight = 800;
// Who the compositor runs as when the tests run as root: it needs no privileges, and some
// versions refuse to start as root.
constexpr uid_t Nobody = 65534;

}  // namespace

class FractionalScale : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ServerRuntime.isValid() && Runtime.isValid());
    Scale = GetParam();
    OutputSize = QSize(int(std::lround(LogicalWidth * Scale)), int(std::lround(LogicalHeight * Scale)));
    QFile Config(ServerRuntime.filePath("sway.conf"));
    ASSERT_TRUE(Config.open(QIODevice::WriteOnly));
    Config.write(QString("output HEADLESS-1 resolution %1x%2 scale %3\n"
                         "default_border none\n"
                         "xwayland disable\n")
                     .arg(OutputSize.width())
                     .arg(OutputSize.height())
                     .arg(Scale)
                     .toUtf8());
    Config.close();
    const bool Root = geteuid() == 0;
    if (Root) {
      ASSERT_EQ(chown(QFile::encodeName(ServerRuntime.path()).constData(), Nobody, Nobody), 0);
    }

    Env = IsolatedEnvironment();
    Env.insert("XDG_RUNTIME_DIR", Runtime.path());
    QProcessEnvironment ServerEnv = Env;
    ServerEnv.insert("XDG_RUNTIME_DIR", ServerRuntime.path());
    ServerEnv.insert("WLR_BACKENDS", "headless");
    ServerEnv.insert("WLR_RENDERER", "pixman");
    Compositor.setProcessEnvironment(ServerEnv);
    Compositor.setChildProcessModifier([Root] {
      if (Root && (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)) _exit(126);
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // after the change of user, which clears it
    });
    Compositor.setProcessChannelMode(QProcess::MergedChannels);
    Compositor.setStandardOutputFile(Runtime.filePath("sway.log"));
    Compositor.start("sway", {"-c", ServerRuntime.filePath("sway.conf")});
    ASSERT_TRUE(Compositor.waitForStarted(ToolTimeoutMs)) << "cannot start sway (is it installed?)";
    // Its socket is the first free wayland-N; taken once the compositor offers an output and windows.
    QElapsedTimer Clock;
    Clock.start();
    while (!Wire && Compositor.state() == QProcess::Running && Clock.elapsed() < ToolTimeoutMs) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const QStringList Sockets = QDir(ServerRuntime.path()).entryList({"wayland-?"}, QDir::System);
      if (Sockets.isEmpty()) continue;
      auto Try = std::make_unique<TWaylandWire>(ServerRuntime.filePath(Sockets.first()).toStdString());
      if (Try->Error().empty() && Try->Offers("wl_output") && Try->Offers("xdg_wm_base")) {
        Wire = std::move(Try);
        Socket = ServerRuntime.filePath(Sockets.first());
      }
    }
    ASSERT_TRUE(Wire) << "sway did not come up";
    // Clients find it by its path, from a runtime directory of their own.
    Env.insert("WAYLAND_DISPLAY", Socket);

    QProcessEnvironment ProgramEnv = Env;
    ProgramEnv.insert("QT_QPA_PLATFORM", "wayland");
    ProgramEnv.insert("QT_WAYLAND_FRAME_CALLBACK_TIMEOUT", "60000");
    ASSERT_TRUE(StartLogged(Program, ProgramEnv, Runtime.filePath("program.log"), BRISVANE_EXE, {}));
  }

  void TearDown() override {
    Wire.reset();
    Stop(Program, false);
    Stop(Compositor, true);
    if (HasFailure()) PrintLogs({Runtime.filePath("program.log"), Runtime.filePath("sway.log")});
  }

  // The output as the compositor composes it, one pixel of the image per device pixel.
  QImage Shot() {
    QProcess P;
    P.setProcessEnvironment(Env);
    P.start("grim", {"-s", QString::number(Scale), "-"});
    if (!P.waitForFinished(ToolTimeoutMs) || P.exitCode() != 0) return {};
    return QImage::fromData(P.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
  }

  // The view's top-left corner in the output: where the image's blue first runs as wide as a
  // view shows it.
  static std::optional<QPoint> ViewOrigin(const QImage& I) {
    const auto Run = FirstRun(I, ImageBlue, 1000);
    return Run ? std::optional(Run->first) : std::nullopt;
  }

  QTemporaryDir ServerRuntime, Runtime;  // the compositor's, and its clients'
  double Scale = 1;
  QSize OutputSize;
  QProcessEnvironment Env;
  QProcess Compositor, Program;
  QString Socket;
  std::unique_ptr<TWaylandWire> Wire;
};

// How white the pixel is, from the image's blue (0) to the brush's white (1).
double Whiteness(QRgb P) { return std::clamp((qGreen(P) - qGreen(ImageBlue)) / double(255 - qGreen(ImageBlue)), 0.0, 1.0); }

TEST_P(FractionalScale, TheImageShowsOneToOneAndClicksPaintOnThePointersDevicePixel) {
  const bool Fractional = Wire->Offers("wp_fractional_scale_manager_v1");
  std::optional<QPoint> Found, Before;
  QImage Still;
  QElapsedTimer Clock;
  Clock.start();
  for (; Clock.elapsed() < 20000; std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
    Still = Shot();
    Found = ViewOrigin(Still);
    if (Found && Before && *Found == *Before) break;
    Before = Found;
  }
  ASSERT_TRUE(Found && Before && *Found == *Before) << "no window showing the image, or not still";
  const QPoint Origin = *Found;
  // The view's size in device pixels: its blue from the corner across and down.
  QSize View(0, 0);
  while (Origin.x() + View.width() < Still.width() && Still.pixel(Origin.x() + View.width(), Origin.y()) == ImageBlue)
    View.rwidth()++;
  while (Origin.y() + View.height() < Still.height() && Still.pixel(Origin.x(), Origin.y() + View.height()) == ImageBlue)
    View.rheight()++;
  ASSERT_GE(View.height(), 400) << "the view is " << View.width() << "x" << View.height() << " device pixels";

  // The pointer, in tenths of a device pixel: enters the window first, so that the program has its
  // focus before the first press.
  ASSERT_TRUE(Wire->AddPointer()) << Wire->Error();
  const auto MoveTo = [&](QPointF P) {
    return Wire->MoveTo(std::uint32_t(std::lround(P.x() * 10)), std::uint32_t(std::lround(P.y() * 10)),
                        std::uint32_t(OutputSize.width() * 10), std::uint32_t(OutputSize.height() * 10));
  };
  ASSERT_TRUE(MoveTo(Origin + QPointF(900, 500))) << Wire->Error();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // Whole device pixels at every residue of the scale's pattern (4 logical pixels are 5 device
  // ones at 1.25, 2 are 3 at 1.5), across and down, near the view's top-left and near its
  // bottom-right (a buffer scaled by a hair, one column in a thousand, shows there); then
  // positions between two device pixels, which take the nearer one. Far enough apart that the
  // dabs stay apart.
  struct TCase {
    QPointF Pointer;  // in the output, device pixels
    QPoint Paint;     // the device pixel the dab must be centred on
  };
  std::vector<TCase> Table;
  for (int I = 0; I < 5; ++I) {
    const QPoint P = Origin + QPoint(101 + 41 * I, 101 + 31 * I);
    Table.push_back({P, P});
    const QPoint Far = Origin + QPoint(View.width() - 12 - 41 * I, View.height() - 12 - 31 * I);
    Table.push_back({Far, Far});
  }
  for (const auto& [Dx, Dy] : {std::pair(0.3, 0.0), std::pair(0.7, 0.0), std::pair(0.0, 0.3), std::pair(0.0, 0.7),
                               std::pair(0.4, 0.6)}) {
    const QPoint P = Origin + QPoint(101 + 41 * int(Table.size()), 301 + 7 * int(Table.size()));
    Table.push_back({QPointF(P) + QPointF(Dx, Dy), P + QPoint(Dx > 0.5, Dy > 0.5)});
  }
  const auto Near = [](QPoint P) { return QRect(P.x() - 4, P.y() - 4, 9, 9); };

  // Without fractional scale the compositor announces the next whole scale, the window is drawn
  // at it, and each buffer pixel covers Scale / Whole device pixels. A press at surface position p
  // paints a dab of 3 buffer pixels centred on buffer pixel floor(p * Whole + 1/2): in the output,
  // a square of 3 * Scale / Whole device pixels. Each device pixel wholly inside it must show
  // paint, and none that misses it (a buffer pixel off moves it by 0.625 device pixels at 1.25,
  // 0.75 at 1.5).
  const double Whole = std::ceil(Scale), Step = Scale / Whole;
  const auto Footprint = [&](double Device) {
    const double B = std::floor(Device / Scale * Whole + 0.5);
    return std::pair((B - 1) * Step, (B + 2) * Step);
  };
  // Device pixels that show paint where they must not, or none where they must.
  const auto Misplaced = [&](const QImage& I, const TCase& C) {
    const auto [Left, Right] = Footprint(C.Pointer.x());
    const auto [Top, Bottom] = Footprint(C.Pointer.y());
    std::vector<QPoint> Wrong;
    const QRect Area = Near(C.Paint).intersected(I.rect());
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
      for (int X = Area.left(); X <= Area.right(); ++X) {
        const bool Painted = Whiteness(I.pixel(X, Y)) > 0.5;
        const bool Inside = X >= Left && X + 1 <= Right && Y >= Top && Y + 1 <= Bottom;
        const bool Touches = X + 1 > Left && X < Right && Y + 1 > Top && Y < Bottom;
        if (Painted ? !Touches : Inside) Wrong.emplace_back(X, Y);
      }
    return Wrong;
  };
  // With it, the white around a dab's pixel, which must be the 3 x 3 dab centred there.
  const auto Box = [&](const QImage& I, QPoint P) {
    QRect B;
    for (const QPoint& W : WhitePixels(I, Near(P))) B = B.united(QRect(W, QSize(1, 1)));
    return B;
  };
  const auto Dab = [](QPoint P) { return QRect(P - QPoint(1, 1), QSize(3, 3)); };
  const auto Shows = [&](const QImage& I, const TCase& C) {
    return Fractional ? Box(I, C.Paint) == Dab(C.Paint) : Misplaced(I, C).empty();
  };
  if (!Fractional) {
    std::cout << "sway offers no fractional scale: the window is scaled by the compositor, clicks checked only\n";
    ASSERT_EQ(Origin, QPoint(0, 0)) << "sway puts a lone window at the output's top-left";
  }

  // Device pixels near a position that show paint.
  const auto Painted = [&](const QImage& I, const TCase& C) {
    int Count = 0;
    const QRect Area = Near(C.Paint).intersected(I.rect());
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
      for (int X = Area.left(); X <= Area.right(); ++X) Count += Whiteness(I.pixel(X, Y)) > 0.5;
    return Count;
  };

  // The compositor's cursor, a black arrow edged in white, still drawn near a position: pixels
  // darker than the image's blue, which neither the image nor the paint has.
  const auto CursorOver = [&](const QImage& I, const TCase& C) {
    const QRect Area = Near(C.Paint).intersected(I.rect());
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
      for (int X = Area.left(); X <= Area.right(); ++X)
        if (qGreen(I.pixel(X, Y)) < qGreen(ImageBlue) / 2) return true;
    return false;
  };

  // The spray puts down about a quarter of the dab's disc a press, so a position takes a dozen or
  // so, and forty leave no pixel bare. They go five at a time, the next five once the screen
  // shows more paint (or half a second has passed): the compositor queues the events of a program
  // that falls behind, and drops the program once that queue overflows (4 KB in Debian 12's
  // libwayland: some forty clicks with the frames they paint), as a loaded machine showed. The
  // compositor draws the cursor into its output, so the screen is read with the pointer away, and
  // a shot that still shows it there is not taken for paint.
  const QPointF Away(OutputSize.width() - 1, OutputSize.height() - 1);
  for (const TCase& C : Table) {
    ASSERT_TRUE(MoveTo(Away)) << Wire->Error();
    QImage Now = Shot();
    for (int Presses = 0; Presses < 40 && (CursorOver(Now, C) || !Shows(Now, C)); Presses += 5) {
      const int Before = Painted(Now, C);
      ASSERT_TRUE(MoveTo(C.Pointer)) << Wire->Error();
      for (int N = 0; N < 5; ++N) ASSERT_TRUE(Wire->Button(true) && Wire->Button(false)) << Wire->Error();
      ASSERT_TRUE(MoveTo(Away)) << Wire->Error();
      Clock.restart();
      do
        Now = Shot();
      while ((CursorOver(Now, C) || Painted(Now, C) == Before) && Clock.elapsed() < 500);
    }
  }

  if (!Fractional) {
    QImage Last, Previous;
    Clock.restart();
    for (; Clock.elapsed() < 15000; std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
      Previous = Last;
      Last = Shot();
      if (Last == Previous &&
          std::all_of(Table.begin(), Table.end(), [&](const TCase& C) { return Shows(Last, C); }))
        break;
    }
    for (const TCase& C : Table) {
      const auto [Left, Right] = Footprint(C.Pointer.x());
      const auto [Top, Bottom] = Footprint(C.Pointer.y());
      const std::vector<QPoint> Wrong = Misplaced(Last, C);
      EXPECT_TRUE(Wrong.empty()) << "pointer at output (" << C.Pointer.x() << ", " << C.Pointer.y() << "): the dab belongs in ["
                                 << Left << ", " << Right << ") x [" << Top << ", " << Bottom << "), but device pixel ("
                                 << Wrong.front().x() << ", " << Wrong.front().y() << ") is "
                                 << (Whiteness(Last.pixel(Wrong.front())) > 0.5 ? "painted" : "bare");
    }
    return;
  }

  QImage Last;
  Clock.restart();
  for (; Clock.elapsed() < 15000; std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
    Last = Shot();
    if (std::all_of(Table.begin(), Table.end(), [&](const TCase& C) { return Shows(Last, C); }))
      break;
  }
  for (const TCase& C : Table) {
    const QRect B = Box(Last, C.Paint);
    EXPECT_TRUE(B == Dab(C.Paint)) << "pointer at output (" << C.Pointer.x() << ", " << C.Pointer.y()
                                   << "), image pixel (" << (C.Paint - Origin).x() << ", " << (C.Paint - Origin).y()
                                   << "): paint at " << B.x() << ", " << B.y() << " " << B.width() << "x"
                                   << B.height() << ", not a 3x3 dab centred there";
  }
  // Nothing in between, over the view from the first dab to the last: a window resampled by the
  // compositor blends the dabs' edges into the blue.
  QRect Around;
  for (const TCase& C : Table) Around = Around.united(QRect(C.Paint - QPoint(6, 6), QSize(13, 13)));
  EXPECT_EQ(CountOtherThan(Last, Around, {ImageBlue, BrushWhite}), 0)
      << "pixels neither blue nor white in the view, within " << Around.x() << ", " << Around.y() << " "
      << Around.width() << "x" << Around.height();
}

INSTANTIATE_TEST_SUITE_P(Desktop, FractionalScale, ::testing::Values(1.25, 1.5), ScaleName);
