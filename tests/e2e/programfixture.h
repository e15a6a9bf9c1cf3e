// SPDX-License-Identifier: MIT
// The real program in an X server of its own, driven with real X input (xdotool) and read back
// from screenshots of its window (ImageMagick's import). Each test gets a fresh server and program.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

#include "support/displayserver.h"

// The first line a starting process prints (a display number, a bus address), trimmed; empty if
// none came within the wait.
QByteArray FirstLineOf(QProcess& Process, int TimeoutMs);

// For QProcess::setChildProcessModifier: a crashed or killed test leaves no server or program
// behind.
void DieWithParent();
// Ends a process: asked first when Gently (servers remove their sockets and lock files on the
// way out), killed when not or when it does not go.
void Stop(QProcess& Process, bool Gently);
// Starts Program with Args in Env, its output and errors into the file LogFile, and dying with
// this process; false if it did not start.
bool StartLogged(QProcess& Process, const QProcessEnvironment& Env, const QString& LogFile, const QString& Program,
                 const QStringList& Args);
// Prints each of the log files that exist, with its name: what a failed test leaves to read.
void PrintLogs(const QStringList& LogFiles);
// This process's environment without what a desktop it runs in would hand a program: its
// display, its scale, its fonts' DPI, its theme and style.
QProcessEnvironment IsolatedEnvironment();

// Names a test run at a display scale: x125 for 1.25.
std::string ScaleName(const testing::TestParamInfo<double>& Info);

class ProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Set in a derived fixture's constructor: the X screen, variables added to the program's
  // environment (NAME=value), and a step run once the server is up, before the program starts.
  QSize ScreenSize{1600, 1000};
  // The X server keeps its screen in a file a test may map (support/screenprobe.h).
  bool PolledScreen = false;
  QStringList ProgramEnvironment;
  std::function<void()> BeforeProgram;

  // Runs one of the X tools on this test's display; its output. A failure fails the test.
  QString XTool(const QString& Name, const QStringList& Args);
  // Runs xdotool on this test's display; a failure fails the test.
  QString Xdo(const QStringList& Args) { return XTool(QStringLiteral("xdotool"), Args); }
  // The running program's process id; 0 once it has ended.
  qint64 ProgramId() const { return Program.processId(); }
  // Stops the program and lets it go on: input sent meanwhile queues up as behind a busy loop.
  void Freeze();
  void Thaw();

  // Pointer and keys, in window client coordinates.
  void MoveTo(QPoint P);
  void Click(QPoint P);
  void Press(QPoint P);
  void Release();
  void KeyDown(const QString& Key);
  void KeyUp(const QString& Key);
  void Key(const QString& Chord);
  void Wheel(QPoint P, int Button, int Times);

  // The program to start; the build's own unless a test runs another copy.
  virtual QString Executable() const;

  // The title the window manager shows (the UTF-8 one, as modern ones read it).
  QString WindowTitle();
  // A text property of the window as the window manager reads it, raw; empty if it is not set.
  // No type takes any.
  QByteArray WindowProperty(const char* Name, const char* Type = nullptr);
  // Asks the window to close, as a window manager's close button does.
  void CloseWindow();
  // The program's exit code once it has ended, or nothing if it is still running after the wait.
  std::optional<int> ExitCode(int TimeoutMs = 8000);

  // The window's client area as it is on the screen now.
  QImage Shot();
  // Polls screenshots until Done holds on two equal shots in a row, so a repaint that is still
  // reaching the screen is never read half-done. Empty on time-out.
  std::optional<QImage> Await(const std::function<bool(const QImage&)>& Done, int TimeoutMs = 8000);

  // Where PolledScreen asked for it, the server's screen file; the server's and the program's
  // processes.
  std::string ScreenFile() const { return Server ? Server->ScreenFile() : std::string(); }
  pid_t ServerPid() const { return Server ? Server->Pid() : -1; }
  pid_t ProgramPid() const { return pid_t(Program.processId()); }

  QString WindowId;
  QRect Geometry;  // the window on the root, as X reports it
  QImage Start;    // the first settled screenshot
  QString Display;  // this test's X server, :N

 private:
  std::optional<TDisplayServer> Server;
  QProcess Program;
};
