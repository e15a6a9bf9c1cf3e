// SPDX-License-Identifier: MIT
// The program under a headless Wayland compositor of its own (weston) with Qt's Wayland
// platform, seen the way the compositor sees it: its scene graph and its screenshots. Input
// there is the compositor's own; the X11 tests carry the input.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

#include "pixels.h"
#include "programfixture.h"

namespace {

constexpr int ToolTimeoutMs = 10000;
constexpr int ShowTimeoutMs = 20000;
const QString Socket = QStringLiteral("brisvane-test");
const QString Title = QStringLiteral("Brisvane using Brushtool 1st Click  than Alt+Click draws Circle using brush tool.");

}  // namespace

class WaylandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Runtime.isValid());  // private (0700), as a runtime directory must be
    ASSERT_TRUE(QDir(Runtime.path()).mkdir("shots"));
    QProcessEnvironment Env = IsolatedEnvironment();
    Env.insert("XDG_RUNTIME_DIR", Runtime.path());

    // --debug opens the screenshooter and the scene graph to clients; pixman renders without a GPU.
    ASSERT_TRUE(StartLogged(Compositor, Env, Runtime.filePath("weston.log"), "weston",
                            {"--backend=headless-backend.so", "--use-pixman", "--socket=" + Socket, "--no-config",
                             "--debug", "--idle-time=0", "--width=1400", "--height=900"}))
        << "cannot start weston: " << Compositor.errorString().toStdString();
    QElapsedTimer Clock;
    Clock.start();
    while (!QFile::exists(Runtime.filePath(Socket)) && Compositor.state() == QProcess::Running &&
           Clock.elapsed() < ToolTimeoutMs)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(QFile::exists(Runtime.filePath(Socket))) << "weston opened no socket";

    Env.insert("WAYLAND_DISPLAY", Socket);
    Clients = Env;
    Env.insert("QT_QPA_PLATFORM", "wayland");
    ASSERT_TRUE(StartLogged(Program, Env, Runtime.filePath("program.log"), BRISVANE_EXE, {}))
        << "cannot start " << BRISVANE_EXE;
  }

  void TearDown() override {
    // Killed: weston has no way to ask a client to close (its one window key, mod+K, kills it too).
    Stop(Program, false);
    Stop(Compositor, true);
    if (HasFailure()) PrintLogs({Runtime.filePath("program.log"), Runtime.filePath("weston.log")});
  }

  // Runs one of the compositor's client tools in the runtime directory; its output, or nothing
  // if it failed or hung.
  QByteArray Tool(const QString& Name, const QStringList& Args) {
    QProcess Client;
    Client.setProcessEnvironment(Clients);
    Client.setChildProcessModifier(DieWithParent);
    Client.setWorkingDirectory(Runtime.filePath("shots"));
    Client.start(Name, Args);
    if (!Client.waitForFinished(ToolTimeoutMs)) {
      Client.kill();
      Client.waitForFinished(ToolTimeoutMs);
      return {};
    }
    if (Client.exitStatus() != QProcess::NormalExit || Client.exitCode() != 0) return {};
    return Client.readAllStandardOutput();
  }

  // The scene graph's lines about the program's window, once the compositor has it.
  QStringList WindowInSceneGraph() {
    const QString Graph = QString::fromUtf8(Tool("weston-debug", {"scene-graph"}));
    const QString Label = QString("top-level window '%1' of %2").arg(Title, BRISVANE_APP_ID);
    QStringList Lines;
    bool In = false;
    for (const QString& Line : Graph.split('\n')) {
      if (In && !Line.startsWith("\t\t")) break;
      if (In) Lines << Line.trimmed();
      if (Line.contains(Label)) In = true, Lines << Line.trimmed();
    }
    return Lines;
  }

  // The whole output as the compositor composes it.
  QImage Screenshot() {
    QDir Shots(Runtime.filePath("shots"));
    for (const QString& Old : Shots.entryList({"*.png"})) Shots.remove(Old);
    Tool("weston-screenshooter", {});
    const QStringList Taken = Shots.entryList({"*.png"});
    return Taken.isEmpty() ? QImage() : QImage(Shots.filePath(Taken.first())).convertToFormat(QImage::Format_ARGB32);
  }

  QTemporaryDir Runtime;
  QProcess Compositor, Program;
  QProcessEnvironment Clients;
};

TEST_F(WaylandTest, CompositorShowsTheWindowUnderItsAppIdWithAOneLineTitle) {
  QStringList Window;
  QElapsedTimer Clock;
  Clock.start();
  while (Clock.elapsed() < ShowTimeoutMs && !(Window = WindowInSceneGraph()).join('\n').contains("outputs: 0"))
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_FALSE(Window.isEmpty()) << "the compositor has no top-level window titled \"" << Title.toStdString()
                                 << "\" of " << BRISVANE_APP_ID;
  EXPECT_TRUE(Window.first().contains("role xdg_toplevel")) << Window.first().toStdString();
  EXPECT_TRUE(Window.join('\n').contains("outputs: 0")) << "the window is on no output:\n"
                                                        << Window.join('\n').toStdString();
}

TEST_F(WaylandTest, WindowShowsTheImageOpaqueAboveThePanel) {
  // The view: the first place where the image's blue fills a view-sized rectangle, opaque (the
  // frame's icon holds the same blue, in a smaller patch).
  QImage Shot;
  std::optional<QRect> View;
  QElapsedTimer Clock;
  Clock.start();
  while (!View && Clock.elapsed() < ShowTimeoutMs) {
    Shot = Screenshot();
    for (int Y = 0; !View && Y + ViewArea.height() <= Shot.height(); ++Y) {
      const auto* Row = reinterpret_cast<const QRgb*>(Shot.constScanLine(Y));
      for (int X = 0, Run = 0; !View && X < Shot.width(); ++X) {
        Run = Row[X] == ImageBlue ? Run + 1 : 0;
        const QRect Candidate(X - ViewArea.width() + 1, Y, ViewArea.width(), ViewArea.height());
        if (Run == ViewArea.width() && CountOtherThan(Shot, Candidate, {ImageBlue}) == 0) View = Candidate;
      }
    }
    if (!View) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(Shot.isNull()) << "no screenshot from the compositor";
  ASSERT_TRUE(View) << "the image does not fill a view of " << ViewArea.width() << "x" << ViewArea.height();
  EXPECT_NE(Shot.pixel(View->left(), View->bottom() + 1), ImageBlue) << "the view is taller than laid out";
  EXPECT_NE(Shot.pixel(View->right() + 1, View->top()), ImageBlue) << "the view is wider than laid out";

  // Right below it, the panel: a light grey face with the caption's dark ink.
  const QRect Panel(View->left(), View->bottom() + 1, PanelArea.width(), PanelArea.height());
  ASSERT_LE(Panel.bottom(), Shot.height() - 1);
  int Face = 0, Ink = 0;
  for (int Y = Panel.top() + 3; Y <= Panel.bottom() - 3; ++Y)
    for (int X = Panel.left() + 3; X <= Panel.right() - 3; ++X) {
      const QRgb P = Shot.pixel(X, Y);
      Face += qAlpha(P) == 255 && qGray(P) >= 160 && std::abs(qRed(P) - qBlue(P)) <= 8;
      Ink += qAlpha(P) == 255 && qGray(P) < 100;
    }
  EXPECT_GT(Face, (Panel.width() - 6) * (Panel.height() - 6) * 7 / 10) << "no panel face below the view";
  EXPECT_GT(Ink, 300) << "no caption in the panel";
}
