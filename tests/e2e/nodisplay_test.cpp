// SPDX-License-Identifier: MIT
// Started where no window can open, the program says so in one line and exits with status 1:
// no abort, so no core file even where cores are on.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

struct Case {
  const char* Name;
  QStringList Set;     // NAME=value
  QString Mentions;    // what the line must name as tried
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
  const std::vector<Case> Cases = {
      {"no display at all", {}, "the X11 display (DISPLAY is not set)"},
      {"a dead X server", {"DISPLAY=" + Dead}, "the X11 display \"" + Dead + "\""},
      {"a Wayland socket that is not there", {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=brisvane-none"}, "the Wayland socket \""},
      {"an unknown platform", {"QT_QPA_PLATFORM=nosuchplatform", "DISPLAY=" + Dead}, "the platform \"nosuchplatform\""},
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
    EXPECT_TRUE(Err.contains("Xvfb") && Err.contains("xvfb-run")) << Err.toStdString();
    EXPECT_EQ(Out, "");
    EXPECT_EQ(QDir(Cwd.path()).entryList({"core*"}, QDir::Files), QStringList{});
  }
}
