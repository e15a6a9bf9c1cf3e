// SPDX-License-Identifier: MIT
// The program on Wayland at a buffer scale of 2, with real pointer input: weston runs as a window
// of an X server of its own, takes X input (xdotool) there and hands it to the program as
// Wayland pointer events, in logical coordinates with halves. Read back from weston's window.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

#include "pixels.h"
#include "programfixture.h"

namespace {

constexpr int ToolTimeoutMs = 10000;

}  // namespace

class WaylandAtScale2 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Runtime.isValid());
    Server.emplace(TDisplayServer::X11, 2600, 1700);
    ASSERT_TRUE(Server->Error().empty()) << Server->Error();
    Env = IsolatedEnvironment();
    Env.insert("DISPLAY", QString::fromStdString(Server->Display()));
    Env.insert("XDG_RUNTIME_DIR", Runtime.path());

    // The pointer starts outside weston's window: weston follows it only from the moment it enters.
    Tool("xdotool", {"mousemove", "2590", "1690"});
    ASSERT_TRUE(StartLogged(Compositor, Env, Runtime.filePath("weston.log"), "weston",
                            {"--backend=x11-backend.so", "--use-pixman", "--socket=brisvane-scale", "--no-config",
                             "--idle-time=0", "--width=1200", "--height=800", "--scale=2"}));
    QElapsedTimer Clock;
    Clock.start();
    while (Output.isEmpty() && Compositor.state() == QProcess::Running && Clock.elapsed() < ToolTimeoutMs) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      QFile Log(Runtime.filePath("weston.log"));
      if (!Log.open(QIODevice::ReadOnly)) continue;
      const QRegularExpressionMatch M = QRegularExpression("x11 output \\d+x\\d+, window id (\\d+)").match(Log.readAll());
      if (M.hasMatch() && QFile::exists(Runtime.filePath("brisvane-scale"))) Output = M.captured(1);
    }
    ASSERT_FALSE(Output.isEmpty()) << "weston opened no output window";

    QProcessEnvironment ProgramEnv = Env;
    ProgramEnv.remove("DISPLAY");
    ProgramEnv.insert("WAYLAND_DISPLAY", "brisvane-scale");
    ProgramEnv.insert("QT_QPA_PLATFORM", "wayland");
    ASSERT_TRUE(StartLogged(Program, ProgramEnv, Runtime.filePath("program.log"), BRISVANE_EXE, {}));
  }

  void TearDown() override {
    Stop(Program, true);
    Stop(Compositor, true);
    Server.reset();
    if (HasFailure()) PrintLogs({Runtime.filePath("program.log"), Runtime.filePath("weston.log")});
  }

  void Tool(const QString& Name, const QStringList& Args) {
    QProcess P;
    P.setProcessEnvironment(Env);
    P.start(Name, Args);
    if (!P.waitForFinished(ToolTimeoutMs) || P.exitCode() != 0) ADD_FAILURE() << Name.toStdString() << " failed";
  }

  // Weston's output, device pixels, as it composes it.
  QImage Shot() {
    QProcess P;
    P.setProcessEnvironment(Env);
    P.start("import", {"-silent", "-window", Output, "png:-"});
    if (!P.waitForFinished(ToolTimeoutMs) || P.exitCode() != 0) return {};
    return QImage::fromData(P.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
  }

  QTemporaryDir Runtime;
  QProcessEnvironment Env;
  std::optional<TDisplayServer> Server;
  QProcess Compositor, Program;
  QString Output;  // weston's X window
};

TEST_F(WaylandAtScale2, TheImageShowsOneToOneAndClicksPaintOnThePointersDevicePixel) {
  // The same place in two shots in a row: the compositor animates a window as it opens.
  std::optional<std::pair<QPoint, int>> Found, Before;
  QElapsedTimer Clock;
  Clock.start();
  for (; Clock.elapsed() < 20000; std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
    // The image's top-left corner: where its blue first runs as wide as the view shows it.
    Found = FirstRun(Shot(), ImageBlue, 1000);
    if (Found && Before && *Found == *Before) break;
    Before = Found;
  }
  ASSERT_TRUE(Found && Before && *Found == *Before) << "no window showing the image, or not still";
  const auto [Origin, Width] = *Found;
  EXPECT_EQ(Width, 1920) << "the 1920-pixel image at 100 % is not 1920 device pixels wide: buffer scale not followed";

  // The pointer enters weston's window and the program's first, and the compositor shows it
  // there: only then does the program have the pointer's focus, which a first click would race.
  const QImage Still = Shot();
  const QPoint Enter = Origin + QPoint(900, 500);
  Tool("xdotool", {"mousemove", QString::number(Enter.x()), QString::number(Enter.y())});
  Clock.restart();
  while (Shot() == Still && Clock.elapsed() < 5000) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  // Every residue of a scale of 2, away from each other so that the dabs stay apart.
  std::vector<QPoint> Table;
  for (int A = 0; A < 2; ++A)
    for (int B = 0; B < 2; ++B) Table.push_back(Origin + QPoint(301 + 40 * (2 * A + B) + A, 201 + 30 * A + B));
  // Weston may take a click after a motion that came later, so the pointer rests a while after
  // each; then it leaves for the grey beside the image, as the compositor draws it over the dabs.
  for (const QPoint& P : Table) {
    Tool("xdotool", {"mousemove", QString::number(P.x()), QString::number(P.y()), "click", "--repeat", "20", "--delay",
                     "1", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  const QPoint Away = Origin + QPoint(2000, 1100);
  Tool("xdotool", {"mousemove", QString::number(Away.x()), QString::number(Away.y())});
  const auto Box = [](const QImage& I, QPoint P) {
    QRect B;
    for (const QPoint& W : WhitePixels(I, QRect(P.x() - 3, P.y() - 3, 7, 7))) B = B.united(QRect(W, QSize(1, 1)));
    return B;
  };
  QImage Last;
  Clock.restart();
  for (; Clock.elapsed() < 8000; std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
    Last = Shot();
    if (std::all_of(Table.begin(), Table.end(), [&](QPoint P) { return Box(Last, P) == QRect(P - QPoint(1, 1), QSize(3, 3)); }))
      break;
  }
  for (const QPoint& P : Table) {
    const QRect B = Box(Last, P);
    EXPECT_EQ(B, QRect(P - QPoint(1, 1), QSize(3, 3)))
        << "click at output pixel (" << P.x() << ", " << P.y() << "), image pixel (" << (P - Origin).x() << ", "
        << (P - Origin).y() << "): paint at " << B.x() << ", " << B.y() << " " << B.width() << "x" << B.height();
  }
}
