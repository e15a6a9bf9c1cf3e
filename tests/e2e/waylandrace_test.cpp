// SPDX-License-Identifier: MIT
// Qt 6.4's Wayland client can destroy a window's frame callback twice when the window hides just
// as the compositor answers the frame, and the Wayland library then aborts the process. The same
// stress (waylandrace.cpp) that makes plain Qt widgets abort in seconds must never make the
// program's forms abort.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QVersionNumber>
#include <QtGlobal>
#include <algorithm>
#include <memory>
#include <vector>

#include "support/displayserver.h"

namespace {

// Windows per process: more windows hidden at once meet the answers to more frames.
constexpr int Windows = 12;

struct TRun {
  bool Aborted = false;
  int ExitCode = -1;
  QString Output;
};

// The stress in Parallel processes of its own, each against a compositor of its own, for at
// most Seconds; with UntilAbort, the others are ended once one has aborted. How long it ran.
qint64 Stress(const char* Mode, int Seconds, int Parallel, bool UntilAbort, std::vector<TRun>& Runs) {
  std::vector<std::unique_ptr<TDisplayServer>> Servers;
  std::vector<std::unique_ptr<QProcess>> Children;
  QElapsedTimer Clock;
  Clock.start();
  for (int I = 0; I < Parallel; ++I) {
    Servers.push_back(std::make_unique<TDisplayServer>(TDisplayServer::Wayland, 1600, 1200));
    EXPECT_TRUE(Servers.back()->Error().empty()) << Servers.back()->Error();
    Servers.back()->Export();
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    // Qt's own time-out, so that frames the stopped compositor holds time out as at a user's.
    Env.insert("QT_WAYLAND_FRAME_CALLBACK_TIMEOUT", "100");
    auto& Child = *Children.emplace_back(std::make_unique<QProcess>());
    Child.setProcessEnvironment(Env);
    Child.setProcessChannelMode(QProcess::MergedChannels);
    Child.start(BRISVANE_WAYLAND_RACE, {Mode, QString::number(Seconds), QString::number(Windows),
                                        QString::number(static_cast<long long>(Servers.back()->Pid()))});
    EXPECT_TRUE(Child.waitForStarted(10000));
  }
  const auto Running = [&] {
    return std::count_if(Children.begin(), Children.end(), [](auto& C) { return C->state() != QProcess::NotRunning; });
  };
  const auto AnyAborted = [&] {
    return std::any_of(Children.begin(), Children.end(), [](auto& C) {
      return C->state() == QProcess::NotRunning && C->exitStatus() == QProcess::CrashExit;
    });
  };
  while (Running() > 0 && !(UntilAbort && AnyAborted()) && Clock.elapsed() < (Seconds + 30) * 1000)
    for (auto& C : Children) C->waitForFinished(50);
  const qint64 Took = Clock.elapsed();
  for (auto& C : Children) {
    TRun Run;
    if (C->state() != QProcess::NotRunning) {
      C->kill();
      C->waitForFinished();
    } else {
      Run.Aborted = C->exitStatus() == QProcess::CrashExit;
      Run.ExitCode = C->exitCode();
    }
    Run.Output = QString::fromLocal8Bit(C->readAll());
    Runs.push_back(Run);
  }
  return Took;
}

bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  return false;
#endif
}

}  // namespace

TEST(WaylandClientRace, PlainQtWidgetsHiddenAsTheirFramesAreAnsweredAbort) {
  if (QVersionNumber::fromString(QLatin1String(qVersion())) >= QVersionNumber(6, 4, 3))
    GTEST_SKIP() << "Qt " << qVersion() << "'s Wayland client takes the lock";
  if (Sanitized()) GTEST_SKIP() << "the sanitizers' pace hides the toolkit's race";
  std::vector<TRun> Runs;
  const qint64 Took = Stress("plain", 90, 4, true, Runs);
  const bool Reproduced = std::any_of(Runs.begin(), Runs.end(), [](const TRun& R) {
    return R.Aborted && R.Output.contains("wl_proxy_unref");
  });
  EXPECT_TRUE(Reproduced) << "no abort in " << Took << " ms:\n" << Runs.front().Output.toStdString();
  std::printf("plain widgets: the Wayland library aborted after %lld ms\n", static_cast<long long>(Took));
}

TEST(WaylandClientRace, TheProgramsFormsHiddenTheSameWayNeverAbort) {
  std::vector<TRun> Runs;
  Stress("program", Sanitized() ? 30 : 60, 3, false, Runs);
  for (const TRun& Run : Runs) {
    EXPECT_FALSE(Run.Aborted) << Run.Output.toStdString();
    EXPECT_EQ(Run.ExitCode, 0) << Run.Output.toStdString();
    EXPECT_TRUE(Run.Output.contains("survived")) << Run.Output.toStdString();
    std::printf("forms: %s", Run.Output.toStdString().c_str());
  }
}
