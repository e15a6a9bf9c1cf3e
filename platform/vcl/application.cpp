// SPDX-License-Identifier: MIT
#include "vcl/application.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "vcl/input.h"

namespace {
TApplication TheApplication;
int ArgumentCount = 1;
char ProgramName[] = "brisvane";
char* Arguments[] = {ProgramName, nullptr};
}  // namespace

TApplication* const Application = &TheApplication;
TMouse Mouse;

TApplication::TApplication() = default;

TApplication::~TApplication() {
  // This runs among the exit-time destructors, after the toolkit's own globals are gone:
  // tearing the toolkit down now would touch them, so the process's end takes it instead.
  (void)FApp.release();
}

namespace {

QString Quoted(const QString& Value) { return '"' + Value + '"'; }

QString Unset(QStringList Names) {
  Names.removeIf([](const QString& Name) { return qEnvironmentVariableIsSet(qPrintable(Name)); });
  if (Names.isEmpty()) return {};
  return " (" + Names.join(QStringLiteral(" and ")) + (Names.size() > 1 ? " are" : " is") + " not set)";
}

// Where the platforms the environment offers would have connected.
QString X11Tried() {
  const QString Display = qEnvironmentVariable("DISPLAY");
  return "the X11 display" + (Display.isEmpty() ? QString() : ' ' + Quoted(Display)) + Unset({"DISPLAY"});
}

QString WaylandTried() {
  const QString Name = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
  const QString Runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QString Path = Name.startsWith('/') || Runtime.isEmpty() ? Name : QDir(Runtime).filePath(Name);
  return "the Wayland socket " + Quoted(Path) + Unset({"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"});
}

// A command that opens the window on this machine without a desktop: this program under Xvfb, by the
// name a shell finds it under, with the package that brings xvfb-run first when it is missing.
QString UnderXvfb() {
  const QString Self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  const QString OnPath = QStandardPaths::findExecutable(ProgramName);
  const QString Name = !OnPath.isEmpty() && QFileInfo(OnPath).canonicalFilePath() == Self ? QString(ProgramName) : Self;
  const QString Run = "xvfb-run -a " + Name;
  if (!QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty()) return Run;
  return QString(geteuid() == 0 ? "" : "sudo ") + "apt-get install xvfb && " + Run;
}

QString WhatWasTried() {
  const QString Chosen = qEnvironmentVariable("QT_QPA_PLATFORM");
  if (Chosen.isEmpty()) return X11Tried() + " and " + WaylandTried();
  QStringList Tried;
  for (const QString& Entry : Chosen.split(';')) {
    const QString Name = Entry.section(':', 0, 0).trimmed();
    if (Name == "xcb")
      Tried << X11Tried();
    else if (Name.startsWith("wayland"))
      Tried << WaylandTried();
    else if (!Name.isEmpty())
      Tried << "the platform " + Quoted(Name);
  }
  return Tried.join(QStringLiteral(", ")) + " (QT_QPA_PLATFORM=" + Chosen + ")";
}

// Qt's own start-up messages (and those of the libraries its platforms load) go here while it
// connects: on success they are passed on, on failure one line of ours replaces them.
int Held = -1;
int SavedError = -1;

void Release(bool PassOn) {
  if (Held < 0) return;
  std::fflush(stderr);
  dup2(SavedError, STDERR_FILENO);
  close(SavedError);
  SavedError = -1;
  char Buffer[4096];
  if (PassOn) {
    lseek(Held, 0, SEEK_SET);
    for (ssize_t N; (N = read(Held, Buffer, sizeof Buffer)) > 0;)
      if (write(STDERR_FILENO, Buffer, size_t(N)) < 0) break;
  }
  close(Held);
  Held = -1;
}

QtMessageHandler QtHandler = nullptr;

void StartUpMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
  if (Type != QtFatalMsg) {
    if (QtHandler) QtHandler(Type, Context, Message);
    return;
  }
  // Qt aborts after a fatal message, and at start-up the only one is that no platform could
  // connect: nothing to debug, so no core dump, only what to do about it.
  // Plugin diagnostics asked for are shown all the same.
  Release(qEnvironmentVariableIntValue("QT_DEBUG_PLUGINS") != 0);
  std::fprintf(stderr, "%s: cannot open a window: tried %s; without a desktop, run it in a virtual X server: %s\n",
               ProgramName, qPrintable(WhatWasTried()), qPrintable(UnderXvfb()));
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

void TApplication::Initialize() {
  if (!QApplication::instance()) {
    // Before it lays out the first text (the panel's caption) the toolkit has fontconfig read its
    // whole configuration, tens of XML files, much of the start-up's work: it needs no display,
    // so it is read while the toolkit connects. Fontconfig is the toolkit's own, loaded
    // with it; where it is not there, or no thread can start, the toolkit reads it as before.
    if (const auto FcInit = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "FcInit"))) {
      try {
        FFontConfig = std::async(std::launch::async, [FcInit] { FcInit(); });
      } catch (const std::system_error&) {
      }
    }
    Held = memfd_create("brisvane-startup", MFD_CLOEXEC);
    if (Held >= 0) {
      std::fflush(stderr);
      SavedError = dup(STDERR_FILENO);
      if (SavedError < 0 || dup2(Held, STDERR_FILENO) < 0) {
        if (SavedError >= 0) close(SavedError);
        close(Held);
        Held = SavedError = -1;
      }
    }
    QtHandler = qInstallMessageHandler(StartUpMessage);
    FApp = std::make_unique<QApplication>(ArgumentCount, Arguments);
    qInstallMessageHandler(QtHandler);
    Release(true);
  }
  // The brush paints through every position the pointer reported, not only the latest of those
  // that queued up while a paint ran. Set here: the application's constructor switches it on.
  QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
  TInputState::Install();
  // The version block and the icon are resources of the executable.
  QFile VersionInfo(QStringLiteral(":/VERSIONINFO"));
  if (VersionInfo.exists()) {
    const QSettings Info(VersionInfo.fileName(), QSettings::IniFormat);
    QCoreApplication::setApplicationName(Info.value(QStringLiteral("ProductName")).toString());
    QCoreApplication::setApplicationVersion(Info.value(QStringLiteral("ProductVersion")).toString());
    // No display name: the toolkit would append it to every window title.
    QGuiApplication::setDesktopFileName(Info.value(QStringLiteral("DesktopEntry")).toString());
  }
  // The icon comes drawn at each size the window carries, smallest first.
  std::vector<QImage> Sizes;
  for (const QFileInfo& File : QDir(QStringLiteral(":/MAINICON")).entryInfoList(QDir::Files)) {
    QImageReader Reader(File.filePath(), "png");
    // Guessing the format would load every image plugin to ask it.
    Reader.setAutoDetectImageFormat(false);
    if (QImage Image = Reader.read(); !Image.isNull()) Sizes.push_back(std::move(Image));
  }
  std::sort(Sizes.begin(), Sizes.end(), [](const QImage& A, const QImage& B) { return A.width() < B.width(); });
  QIcon Icon;
  for (const QImage& Image : Sizes) Icon.addPixmap(QPixmap::fromImage(Image));
  if (!Icon.isNull()) QApplication::setWindowIcon(Icon);
}

void TApplication::Created(TForm* Form) {
  // The layout sets the form's font. Waited for, not left to the toolkit: it would read the
  // configuration a second time rather than wait.
  if (FFontConfig.valid()) FFontConfig.wait();
  FForms.emplace_back(Form);
  Form->LoadLayout();
  if (!FMainForm) FMainForm = Form;
  Form->DoCreate();
}

void TApplication::Run() {
  if (!FMainForm) return;
  FMainForm->show();
  QApplication::exec();
  // The loop ended with the main form: the forms go with it, while the toolkit still stands.
  for (auto& Form : FForms) delete Form.data();
  FForms.clear();
}

TPoint TMouse::CursorPos() const { return TInputState::CursorPos(); }
