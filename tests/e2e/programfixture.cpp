// SPDX-License-Identifier: MIT
#include "programfixture.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/prctl.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

namespace {

// Runs the program under test on a private X server, sends it input through command-line tools and
// judges it by screenshots. SetUp starts the server, then the program, then finds the window; the
// input, screenshot and property calls depend on the Display, WindowId and Geometry it stores.
// Await turns single shots into a settled picture, and SetUp itself uses it to wait for the first
// paint. TearDown goes the other way: window, program, server. The free functions before the
// fixture handle child processes, their logs and their environment.
constexpr int ToolTimeoutMs = 10000;

// Drops the alpha byte, so that opaque black compares equal to 0.
QRgb At(const QImage& Image, int X, int Y) { return Image.pixel(X, Y) & 0xFFFFFF; }

}  // namespace

// Output may arrive in pieces, so reads are joined until a newline is in. Whatever came after that
// newline in the same read has been taken from the process and is dropped. A last line without a
// newline counts as none.
QByteArray FirstLineOf(QProcess& Process, int TimeoutMs) {
  QByteArray Out;
  QElapsedTimer Clock;
  Clock.start();
  while (!Out.contains('\n') && Clock.elapsed() < TimeoutMs && Process.waitForReadyRead(TimeoutMs))
    Out += Process.readAllStandardOutput();
  return Out.contains('\n') ? Out.left(Out.indexOf('\n')).trimmed() : QByteArray();
}

// Runs in the child before the new program is loaded, and the setting survives that load. Linux
// sends the signal when the thread that started the child ends, so start children from a thread
// that outlives them.
void DieWithParent() { prctl(PR_SET_PDEATHSIG, SIGTERM); }

void Stop(QProcess& Process, bool Gently) {
  if (Process.state() == QProcess::NotRunning) return;
  if (Gently) {
    Process.terminate();
    if (Process.waitForFinished(ToolTimeoutMs)) return;
  }
  // Reached at once when not Gently, otherwise after the polite request has gone unanswered for
  // ToolTimeoutMs. The wait after the kill lets QProcess collect the ended child.
  Process.kill();
  Process.waitForFinished(ToolTimeoutMs);
}

bool StartLogged(QProcess& Process, const QProcessEnvironment& Env, const QString& LogFile, const QString& Program,
                 const QStringList& Args) {
  Process.setProcessEnvironment(Env);
  Process.setChildProcessModifier(DieWithParent);
  // Merged channels send standard error to the same file as standard output. Like the other
  // settings here, this has to be in place before start().
  Process.setProcessChannelMode(QProcess::MergedChannels);
  Process.setStandardOutputFile(LogFile);
  Process.start(Program, Args);
  return Process.waitForStarted(ToolTimeoutMs);
}

void PrintLogs(const QStringList& LogFiles) {
  for (const QString& Log : LogFiles) {
    QFile File(Log);
    // A log that cannot be opened is skipped, so callers may list files that were never written.
    if (File.open(QIODevice::ReadOnly))
      std::cerr << Log.section('/', -1).toStdString() << ":\n" << File.readAll().toStdString() << '\n';
  }
}

QProcessEnvironment IsolatedEnvironment() {
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                           "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE",
                           "QT_WAYLAND_DECORATION", "QT_WAYLAND_SHELL_INTEGRATION"})
    Env.remove(Name);
  return Env;
}

std::string ScaleName(const testing::TestParamInfo<double>& Info) {
  // Built up rather than "x" + to_string: GCC 12 warns falsely of an overlapping copy there.
  std::string Name = "x";
  // Test names may not contain a dot, so the scale becomes a whole percentage; rounding rather
  // than truncating keeps a product just under a whole number from losing one.
  Name += std::to_string(int(std::lround(Info.param * 100)));
  return Name;
}

// Each ASSERT leaves SetUp at once, and GoogleTest then skips the test body but still runs
// TearDown, which therefore has to cope with a missing server, program or window.
void ProgramFixture::SetUp() {
  // Its own X server on a display it picks, so parallel runs and a desktop's server never collide.
  Server.emplace(TDisplayServer::X11, ScreenSize.width(), ScreenSize.height(), PolledScreen);
  ASSERT_TRUE(Server->Error().empty()) << Server->Error();
  Display = QString::fromStdString(Server->Display());

  // A desktop's settings must not change what the program draws or where.
  QProcessEnvironment Env = IsolatedEnvironment();
  Env.insert("DISPLAY", Display);
  Env.insert("QT_QPA_PLATFORM", "xcb");
  Env.insert("XDG_RUNTIME_DIR", QString::fromStdString(Server->RuntimeDir()));
  // Split at the first equals sign only, so A=b=c sets A to b=c. These come last and so win over
  // the values inserted above.
  for (const QString& Setting : ProgramEnvironment) Env.insert(Setting.section('=', 0, 0), Setting.section('=', 1));
  if (BeforeProgram) BeforeProgram();
  // A fatal assertion inside BeforeProgram returns only from that function, so its failure has to
  // be looked for here before the program is started.
  ASSERT_FALSE(HasFailure());
  Program.setProcessEnvironment(Env);
  Program.setChildProcessModifier(DieWithParent);
  Program.setProcessChannelMode(QProcess::MergedChannels);
  Program.start(Executable(), {});
  ASSERT_TRUE(Program.waitForStarted(ToolTimeoutMs)) << "cannot start " << Executable().toStdString();

  // The search waits for a visible window and may print several ids, one per line; the first is
  // taken.
  WindowId = Xdo({"search", "--sync", "--onlyvisible", "--name", "Brisvane"}).split('\n').value(0).trimmed();
  ASSERT_FALSE(WindowId.isEmpty()) << "the program showed no window";
  // Key events go to the window with the focus, so this must come before any key is sent.
  Xdo({"windowfocus", "--sync", WindowId});
  int X = -1, Y = -1, W = -1, H = -1;
  for (const QString& Line : Xdo({"getwindowgeometry", "--shell", WindowId}).split('\n')) {
    const QString Value = Line.section('=', 1);
    if (Line.startsWith("X=")) X = Value.toInt();
    if (Line.startsWith("Y=")) Y = Value.toInt();
    if (Line.startsWith("WIDTH=")) W = Value.toInt();
    if (Line.startsWith("HEIGHT=")) H = Value.toInt();
  }
  // Read once: the pointer methods add this origin to their coordinates, so they rely on the
  // window staying where it is.
  Geometry = QRect(X, Y, W, H);
  ASSERT_GT(W, 0) << "no window geometry";
  ASSERT_FALSE(HasFailure());

  // Mapped is not painted: an unpainted window reads back black.
  const auto Painted = [](const QImage& I) {
    // All four corners must be non-black, so a window painted only in part does not pass.
    return At(I, 0, 0) != 0 && At(I, I.width() - 1, 0) != 0 && At(I, 0, I.height() - 1) != 0 &&
           At(I, I.width() - 1, I.height() - 1) != 0;
  };
  const std::optional<QImage> First = Await(Painted);
  ASSERT_TRUE(First) << "the window never painted";
  Start = *First;
}

void ProgramFixture::TearDown() {
  // Closed as a user closes it, not killed: the sanitizers' checks at exit (LeakSanitizer's among
  // them) then run on a program that has drawn, and a report makes the exit code non-zero.
  if (Program.state() != QProcess::NotRunning && !WindowId.isEmpty()) {
    CloseWindow();
    const std::optional<int> Code = ExitCode();
    if (!Code)
      ADD_FAILURE() << "still running after its window was closed";
    else
      EXPECT_EQ(*Code, 0) << "exit code after the window was closed";
  }
  // Killed only when it showed no window to close or did not end when asked.
  Stop(Program, false);
  // Read after the program has ended, so the log also holds what it printed while exiting.
  if (HasFailure()) {
    const QByteArray Log = Program.readAll();
    if (!Log.isEmpty()) std::cerr << "program output:\n" << Log.toStdString() << '\n';
  }
  // The server goes last because the program needs its display until it has exited.
  Server.reset();
}

QString ProgramFixture::XTool(const QString& Name, const QStringList& Args) {
  QProcess Tool;
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  Env.insert("DISPLAY", Display);
  Tool.setProcessEnvironment(Env);
  Tool.start(Name, Args);
  // Also false when the tool could not be started, so a missing tool is reported here as well,
  // with an empty result.
  if (!Tool.waitForFinished(ToolTimeoutMs)) {
    Tool.kill();
    Tool.waitForFinished();
    ADD_FAILURE() << Name.toStdString() << ' ' << Args.join(' ').toStdString() << " did not finish";
    return {};
  }
  // A tool that ends badly marks the test as failed, but its output is still returned and the
  // caller carries on.
  if (Tool.exitStatus() != QProcess::NormalExit || Tool.exitCode() != 0)
    ADD_FAILURE() << Name.toStdString() << ' ' << Args.join(' ').toStdString()
                  << " failed: " << Tool.readAllStandardError().toStdString();
  return QString::fromLocal8Bit(Tool.readAllStandardOutput());
}

// SIGSTOP cannot be caught or ignored, so the program needs no cooperation to be halted. It stays
// stopped until Thaw.
void ProgramFixture::Freeze() { ASSERT_EQ(kill(pid_t(Program.processId()), SIGSTOP), 0); }

void ProgramFixture::Thaw() { ASSERT_EQ(kill(pid_t(Program.processId()), SIGCONT), 0); }

// Tools take root coordinates: with the window at (100, 50), P (10, 20) goes to (110, 70).
void ProgramFixture::MoveTo(QPoint P) {
  Xdo({"mousemove", QString::number(Geometry.x() + P.x()), QString::number(Geometry.y() + P.y())});
}

// Move and click go in one xdotool run, which carries them out in order.
void ProgramFixture::Click(QPoint P) {
  Xdo({"mousemove", QString::number(Geometry.x() + P.x()), QString::number(Geometry.y() + P.y()), "click", "1"});
}

// Leaves the button down, so later MoveTo calls drag until Release.
void ProgramFixture::Press(QPoint P) {
  Xdo({"mousemove", QString::number(Geometry.x() + P.x()), QString::number(Geometry.y() + P.y()), "mousedown", "1"});
}

void ProgramFixture::Release() { Xdo({"mouseup", "1"}); }

void ProgramFixture::KeyDown(const QString& Key) { Xdo({"keydown", Key}); }

void ProgramFixture::KeyUp(const QString& Key) { Xdo({"keyup", Key}); }

void ProgramFixture::Key(const QString& Chord) { Xdo({"key", Chord}); }

// X reports wheel steps as button clicks, 4 for up and 5 for down. The pointer moves first because
// the clicks go to whatever lies under it.
void ProgramFixture::Wheel(QPoint P, int Button, int Times) {
  MoveTo(P);
  Xdo({"click", "--repeat", QString::number(Times), "--delay", "30", QString::number(Button)});
}

// Unlike XTool, a failure here gives a null image and does not fail the test, so Await can simply
// try again.
QImage ProgramFixture::Shot() {
  QProcess Tool;
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  Env.insert("DISPLAY", Display);
  Tool.setProcessEnvironment(Env);
  Tool.start("import", {"-silent", "-window", WindowId, "png:-"});
  if (!Tool.waitForFinished(ToolTimeoutMs) || Tool.exitCode() != 0) {
    Tool.kill();
    Tool.waitForFinished();
    return {};
  }
  // One fixed format gives opaque pixels that match the full QRgb colour constants and lets Await
  // compare shots directly.
  return QImage::fromData(Tool.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
}

std::optional<QImage> ProgramFixture::Await(const std::function<bool(const QImage&)>& Done, int TimeoutMs) {
  QElapsedTimer Clock;
  Clock.start();
  QImage Last;
  while (Clock.elapsed() < TimeoutMs) {
    QImage Now = Shot();
    if (!Now.isNull() && Done(Now)) {
      // Returns only when this shot equals the accepted one before it. If Done holds for A, B and
      // B, A is replaced by B and the third shot is returned. The next shot follows without a
      // pause.
      if (Now == Last) return Now;
      Last = std::move(Now);
      continue;
    }
    // A shot that is null or fails Done breaks the pair, so two equal shots on either side of it
    // do not count.
    Last = QImage();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

QString ProgramFixture::Executable() const { return QStringLiteral(BRISVANE_EXE); }

QByteArray ProgramFixture::WindowProperty(const char* Name, const char* Type) {
  ::Display* X = XOpenDisplay(Display.toLatin1().constData());
  if (!X) return {};
  Atom Actual = 0;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  QByteArray Value;
  // The length limit counts 32-bit units, so up to 16384 bytes are read. Only properties of 8-bit
  // items are accepted; others come back empty.
  if (XGetWindowProperty(X, WindowId.toULong(), XInternAtom(X, Name, False), 0, 4096, False,
                         Type ? XInternAtom(X, Type, False) : AnyPropertyType, &Actual, &Format, &Count, &After, &Data) == Success &&
      Data && Format == 8)
    Value = QByteArray(reinterpret_cast<const char*>(Data), int(Count));
  // Xlib allocated Data, and Value holds its own copy by now, so it can be freed.
  if (Data) XFree(Data);
  XCloseDisplay(X);
  return Value;
}

QString ProgramFixture::WindowTitle() { return QString::fromUtf8(WindowProperty("_NET_WM_NAME", "UTF8_STRING")); }

void ProgramFixture::CloseWindow() {
  ::Display* X = XOpenDisplay(Display.toLatin1().constData());
  ASSERT_NE(X, nullptr) << "cannot open " << Display.toStdString();
  XEvent Event{};
  Event.xclient.type = ClientMessage;
  Event.xclient.window = WindowId.toULong();
  Event.xclient.message_type = XInternAtom(X, "WM_PROTOCOLS", False);
  Event.xclient.format = 32;
  // The close request is a WM_PROTOCOLS message whose first item names WM_DELETE_WINDOW; format 32
  // means the items are read from data.l.
  Event.xclient.data.l[0] = long(XInternAtom(X, "WM_DELETE_WINDOW", False));
  Event.xclient.data.l[1] = CurrentTime;
  // With no event mask, the server delivers the event to the client that created the window.
  XSendEvent(X, Event.xclient.window, False, NoEventMask, &Event);
  XFlush(X);
  XCloseDisplay(X);
}

std::optional<int> ProgramFixture::ExitCode(int TimeoutMs) {
  if (!Program.waitForFinished(TimeoutMs)) return std::nullopt;
  // A crash has no meaningful exit code; -1 keeps it apart from success, so TearDown's comparison
  // with 0 fails.
  if (Program.exitStatus() != QProcess::NormalExit) return -1;
  return Program.exitCode();
}
