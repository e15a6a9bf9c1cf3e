// SPDX-License-Identifier: MIT
// Started where no window can open, the program says so in one line, ending with a command that
// opens it on this machine without a desktop, and exits with status 1: no abort, so no core file
// even where cores are on.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// What PATH the program is started with: the system's own (xvfb-run is there, the program is not),
// one where the program is found by its name, or only that, without xvfb-run.
enum TPath { pSystem, pProgramOnPath, pOnlyTheProgram };

struct Case {
  const char* Name;
  QStringList Set;     // NAME=value
  QString Mentions;    // what the line must name as tried
  TPath Path = pSystem;
  QString Suggests;    // the command the line ends with
};

// A display number no X server answers on here.
QString DeadDisplay() {
  int N = 4242;
  while (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(N)) || QFile::exists(QString("/tmp/.X%1-lock").arg(N))) ++N;
  return ":" + QString::number(N);
}

void CoresOn() {
  const rlimit Unlimited{RLIM_INFINITY, RLIM_INFINITY};
  setrlimit(RLIMIT_CORE, &Unlimited);
}

}  // namespace

TEST(NoDisplay, OneLineNamingWhatWasTriedAndExitStatus1WithoutACore) {
  const QString Dead = DeadDisplay();
  const QString Exe = QFileInfo(BRISVANE_EXE).canonicalFilePath();
  const QString System = qEnvironmentVariable("PATH");
  ASSERT_FALSE(QStandardPaths::findExecutable("xvfb-run").isEmpty()) << "the tests need xvfb-run (package xvfb)";
  QTemporaryDir Bin;
  ASSERT_TRUE(Bin.isValid());
  ASSERT_TRUE(QFile::link(Exe, Bin.filePath("brisvane")));
  const QString Install = QString(geteuid() == 0 ? "" : "sudo ") + "apt-get install xvfb && ";
  const std::vector<Case> Cases = {
      {"no display at all", {}, "the X11 display (DISPLAY is not set)", pSystem, "xvfb-run -a " + Exe},
      {"a dead X server", {"DISPLAY=" + Dead}, "the X11 display \"" + Dead + "\"", pSystem, "xvfb-run -a " + Exe},
      {"a Wayland socket that is not there", {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=brisvane-none"},
       "the Wayland socket \"", pSystem, "xvfb-run -a " + Exe},
      {"an unknown platform", {"QT_QPA_PLATFORM=nosuchplatform", "DISPLAY=" + Dead}, "the platform \"nosuchplatform\"",
       pSystem, "xvfb-run -a " + Exe},
      {"installed: found by its name", {}, "the X11 display", pProgramOnPath, "xvfb-run -a brisvane"},
      {"no xvfb-run on PATH", {}, "the X11 display", pOnlyTheProgram, Install + "xvfb-run -a brisvane"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    QTemporaryDir Cwd;  // where a core file would land
    ASSERT_TRUE(Cwd.isValid());
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "QT_DEBUG_PLUGINS"})
      Env.remove(Name);
    Env.insert("XDG_RUNTIME_DIR", Cwd.path());
    for (const QString& Setting : C.Set) Env.insert(Setting.section('=', 0, 0), Setting.section('=', 1));
    if (C.Path == pProgramOnPath) Env.insert("PATH", Bin.path() + ':' + System);
    if (C.Path == pOnlyTheProgram) Env.insert("PATH", Bin.path());
    QProcess Program;
    Program.setProcessEnvironment(Env);
    Program.setWorkingDirectory(Cwd.path());
    Program.setChildProcessModifier(CoresOn);
    Program.start(BRISVANE_EXE, {});
    ASSERT_TRUE(Program.waitForFinished(20000)) << "the program did not end";
    const QString Err = QString::fromLocal8Bit(Program.readAllStandardError());
    const QString Out = QString::fromLocal8Bit(Program.readAllStandardOutput());
    EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit) << "killed by a signal:\n" << Err.toStdString();
    EXPECT_EQ(Program.exitCode(), 1);
    EXPECT_EQ(Err.count('\n'), 1) << Err.toStdString();
    EXPECT_TRUE(Err.endsWith('\n'));
    EXPECT_TRUE(Err.startsWith("brisvane: cannot open a window: tried ")) << Err.toStdString();
    EXPECT_TRUE(Err.contains(C.Mentions)) << Err.toStdString();
    EXPECT_TRUE(Err.endsWith("; without a desktop, run it in a virtual X server: " + C.Suggests + '\n'))
        << Err.toStdString();
    EXPECT_EQ(Out, "");
    EXPECT_EQ(QDir(Cwd.path()).entryList({"core*"}, QDir::Files), QStringList{});
  }
}

// `make run` with no display: one line ending with a command that works here, and status 0, so
// make adds no error line to it (the program itself, started there, still fails).
TEST(NoDisplay, MakeRunSaysHowToRunWithoutADesktopAndEndsCleanly) {
  QTemporaryDir Bin;
  ASSERT_TRUE(Bin.isValid());
  const QString Install = QString(geteuid() == 0 ? "" : "sudo ") + "apt-get install xvfb && ";
  struct Row {
    const char* Name;
    QString Path, Suggests;
  };
  for (const Row& R : {Row{"xvfb-run installed", qEnvironmentVariable("PATH"), "xvfb-run -a " BRISVANE_EXE},
                       Row{"no xvfb-run", Bin.path(), Install + "xvfb-run -a " BRISVANE_EXE}}) {
    SCOPED_TRACE(R.Name);
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY"}) Env.remove(Name);
    Env.insert("PATH", R.Path);
    QProcess Run;
    Run.setProcessEnvironment(Env);
    Run.start("/bin/bash", {BRISVANE_RUN_SCRIPT, BRISVANE_EXE});
    ASSERT_TRUE(Run.waitForFinished(20000));
    const QString Err = QString::fromLocal8Bit(Run.readAllStandardError());
    EXPECT_EQ(Run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Run.exitCode(), 0) << Err.toStdString();
    EXPECT_EQ(Err.count('\n'), 1) << Err.toStdString();
    EXPECT_TRUE(Err.startsWith("No display found")) << Err.toStdString();
    EXPECT_TRUE(Err.endsWith("To run it in a virtual X server anyway: " + R.Suggests + '\n')) << Err.toStdString();
  }
}
