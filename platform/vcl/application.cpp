#include "vcl/application.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QSettings>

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

void TApplication::Initialize() {
  if (!QApplication::instance()) FApp = std::make_unique<QApplication>(ArgumentCount, Arguments);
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
  if (QFile::exists(QStringLiteral(":/MAINICON"))) QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
}

void TApplication::Created(TForm* Form) {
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
