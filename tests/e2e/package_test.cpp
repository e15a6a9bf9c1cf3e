// SPDX-License-Identifier: MIT
// The .deb as a user gets it: unpacked into a root of its own (nothing is installed on the
// machine), checked as a desktop would find it, and its program run from there.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <iostream>
#include <memory>

#include "programfixture.h"

namespace {

constexpr int ToolTimeoutMs = 60000;
const QString AppId = QStringLiteral(BRISVANE_APP_ID);

QString PackageFile() {
  const QDir Dir(QStringLiteral(BRISVANE_PACKAGE_DIR));
  const QStringList Debs = Dir.entryList({"*.deb"}, QDir::Files);
  return Debs.size() == 1 ? Dir.filePath(Debs.first()) : QString();
}

// Runs a packaging tool; its standard output, or nothing (and a failure) if it did not succeed.
QByteArray RunTool(const QString& Program, const QStringList& Args) {
  QProcess Tool;
  Tool.start(Program, Args);
  if (!Tool.waitForFinished(ToolTimeoutMs)) {
    Tool.kill();
    Tool.waitForFinished();
    ADD_FAILURE() << Program.toStdString() << " did not finish";
    return {};
  }
  if (Tool.exitStatus() != QProcess::NormalExit || Tool.exitCode() != 0) {
    ADD_FAILURE() << Program.toStdString() << " " << Args.join(' ').toStdString()
                  << " failed: " << Tool.readAllStandardError().toStdString();
    return {};
  }
  return Tool.readAllStandardOutput();
}

// The package unpacked once for all tests; empty if that failed.
const QString& Root() {
  static std::unique_ptr<QTemporaryDir> Dir;
  static QString Path;
  if (!Dir) {
    Dir = std::make_unique<QTemporaryDir>();
    const QString Deb = PackageFile();
    if (Dir->isValid() && !Deb.isEmpty()) {
      RunTool("dpkg-deb", {"-x", Deb, Dir->path()});
      if (QFileInfo(Dir->filePath("usr/bin/brisvane")).isExecutable()) Path = Dir->path();
    }
  }
  return Path;
}

QString DesktopEntry(const QString& Key) {
  QSettings Entry(Root() + "/usr/share/applications/" + AppId + ".desktop", QSettings::IniFormat);
  return Entry.value("Desktop Entry/" + Key).toString();
}

}  // namespace

// The package this system keeps a library in, by the file the loader finds for it (Debian 12
// names Qt's libqt6core6, Debian 13 libqt6core6t64); empty where dpkg knows no such file.
static QString PackageOf(const QString& Library) {
  QStringList Paths{Library};
  if (Library.startsWith("/usr/")) Paths << Library.mid(4);
  else Paths << "/usr" + Library;
  for (const QString& Path : Paths) {
    QProcess Query;
    Query.start("dpkg-query", {"--search", Path});
    if (!Query.waitForFinished(ToolTimeoutMs) || Query.exitCode() != 0) continue;
    // "libqt6core6t64:amd64: /usr/lib/x86_64-linux-gnu/libQt6Core.so.6"
    const QString Line = QString::fromUtf8(Query.readAllStandardOutput()).section('\n', 0, 0);
    return Line.section(':', 0, 0).section(',', 0, 0).trimmed();
  }
  return {};
}

TEST(Package, DependsOnWhatTheProgramLoads) {
  const QString Deb = PackageFile();
  ASSERT_FALSE(Deb.isEmpty()) << "no single .deb in " << BRISVANE_PACKAGE_DIR;
  const QString Depends = QString::fromUtf8(RunTool("dpkg-deb", {"--field", Deb, "Depends"})).trimmed();
  ASSERT_FALSE(Depends.isEmpty()) << "the package depends on nothing";
  ASSERT_FALSE(Root().isEmpty()) << "the package did not unpack to a program";
  // Each library the program names, as the loader resolves it here: its package, with a version,
  // as shlibdeps reads them off the binary.
  const QString Program = Root() + "/usr/bin/brisvane";
  QStringList Needed;
  for (const QString& Line : QString::fromUtf8(RunTool("objdump", {"-p", Program})).split('\n'))
    if (Line.trimmed().startsWith("NEEDED")) Needed << Line.trimmed().section(' ', -1);
  QMap<QString, QString> Resolved;  // "libQt6Core.so.6" -> "/lib/x86_64-linux-gnu/libQt6Core.so.6"
  for (const QString& Line : QString::fromUtf8(RunTool("ldd", {Program})).split('\n'))
    if (Line.contains(" => /")) Resolved[Line.section(" => ", 0, 0).trimmed()] = Line.section(" => ", 1).section(' ', 0, 0);
  ASSERT_TRUE(Needed.contains("libQt6Core.so.6")) << Needed.join(' ').toStdString();
  for (const QString& Library : Needed) {
    if (!Resolved.contains(Library)) continue;  // the loader itself, which ldd names without a path
    const QString Package = PackageOf(Resolved[Library]);
    EXPECT_FALSE(Package.isEmpty()) << "no package holds " << Resolved[Library].toStdString();
    EXPECT_TRUE(Depends.contains(Package + " (>=")) << Library.toStdString() << " is in " << Package.toStdString()
                                                     << ", missing from: " << Depends.toStdString();
  }
  EXPECT_EQ(QString::fromUtf8(RunTool("dpkg-deb", {"--field", Deb, "Version"})).trimmed(), "1.0.0.0");
}

// Debian's own checks: no error and no warning; what it only notes is shown.
TEST(Package, LintianFindsNoErrorOrWarning) {
  const QString Deb = PackageFile();
  ASSERT_FALSE(Deb.isEmpty()) << "no single .deb in " << BRISVANE_PACKAGE_DIR;
  // lintian leaves a file of its own in its temporary directory: this one goes with the test.
  QTemporaryDir Scratch;
  ASSERT_TRUE(Scratch.isValid());
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  Env.insert("TMPDIR", Scratch.path());
  QProcess Lintian;
  Lintian.setProcessEnvironment(Env);
  Lintian.start("lintian", {"--info", "--fail-on", "error,warning", "--tag-display-limit", "0", Deb});
  ASSERT_TRUE(Lintian.waitForFinished(ToolTimeoutMs)) << "lintian did not finish";
  const QStringList Lines = QString::fromUtf8(Lintian.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  QStringList Faults;
  for (const QString& Line : Lines) {
    if (Line.startsWith("E: ") || Line.startsWith("W: ")) Faults << Line;
    else std::cout << Line.toStdString() << "\n";
  }
  EXPECT_TRUE(Faults.isEmpty()) << Faults.join('\n').toStdString();
  EXPECT_EQ(Lintian.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(Lintian.exitCode(), 0) << QString::fromUtf8(Lintian.readAllStandardError()).toStdString();
}

TEST(Package, DesktopFindsEntryIconAndMetainfoByTheApplicationId) {
  ASSERT_FALSE(Root().isEmpty()) << "the package did not unpack to a program";
  const QString Share = Root() + "/usr/share/";
  EXPECT_EQ(DesktopEntry("Name"), "Brisvane");
  EXPECT_EQ(DesktopEntry("Icon"), AppId);
  EXPECT_TRUE(QFileInfo(Root() + "/usr/bin/" + DesktopEntry("Exec")).isExecutable())
      << "Exec=" << DesktopEntry("Exec").toStdString() << " is not the installed program";

  EXPECT_TRUE(QFileInfo::exists(Share + "icons/hicolor/scalable/apps/" + AppId + ".svg"));
  for (int Size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const QImage Icon(QString("%1icons/hicolor/%2x%2/apps/%3.png").arg(Share).arg(Size).arg(AppId));
    EXPECT_EQ(Icon.size(), QSize(Size, Size)) << Size << " px icon";
  }

  QFile Metainfo(Share + "metainfo/" + AppId + ".metainfo.xml");
  ASSERT_TRUE(Metainfo.open(QIODevice::ReadOnly));
  const QByteArray Xml = Metainfo.readAll();
  EXPECT_TRUE(Xml.contains("<id>" + AppId.toUtf8() + "</id>"));
  EXPECT_TRUE(Xml.contains(">" + AppId.toUtf8() + ".desktop</launchable>"));
}

// The files under a directory, by their paths from it.
static QStringList FilesUnder(const QString& Top) {
  QStringList Files;
  QDirIterator It(Top, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (It.hasNext()) Files << It.next().mid(Top.size());
  Files.sort();
  return Files;
}

// make install puts the package's files in place, but none that only a package has use for.
TEST(Package, MakeInstallInstallsItsFilesButWhatOnlyThePackageNeeds) {
  ASSERT_FALSE(Root().isEmpty()) << "the package did not unpack to a program";
  QTemporaryDir Into;
  ASSERT_TRUE(Into.isValid());
  RunTool(BRISVANE_CMAKE, {"--install", BRISVANE_BUILD_DIR, "--prefix", Into.filePath("usr")});
  const QStringList Packaged = FilesUnder(Root()), Installed = FilesUnder(Into.path());
  ASSERT_TRUE(Installed.contains("/usr/bin/brisvane"));
  for (const QString& File : Installed) {
    EXPECT_TRUE(Packaged.contains(File)) << File.toStdString() << " is installed but not in the package";
    EXPECT_FALSE(File.startsWith("/usr/share/lintian/")) << File.toStdString() << " is the package's own";
  }
  for (const QString& File : Packaged)
    EXPECT_TRUE(Installed.contains(File) || File.startsWith("/usr/share/lintian/overrides/"))
        << File.toStdString() << " is in the package but not installed";
}

class InstalledProgram : public ProgramFixture {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Root().isEmpty()) << "the package did not unpack to a program";
    ProgramFixture::SetUp();
  }
  QString Executable() const override { return Root() + "/usr/bin/brisvane"; }
};

TEST_F(InstalledProgram, ShowsItsWindowUnderTheClassItsEntryNames) {
  // SetUp waited for the window to show and paint; a desktop ties it to the entry by its class.
  EXPECT_EQ(Start.size(), QSize(1065, 625));
  const QByteArray Class = WindowProperty("WM_CLASS", "STRING");
  EXPECT_EQ(Class.split('\0').value(1), DesktopEntry("StartupWMClass").toUtf8());
  EXPECT_EQ(WindowTitle(), "Brisvane using Brushtool 1st Click  than Alt+Click draws Circle using brush tool.");
}
