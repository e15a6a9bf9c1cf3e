// SPDX-License-Identifier: MIT
// What a screen reader finds: the real program under Xvfb, walked over the accessibility bus of a
// D-Bus session of the test's own, as a screen reader walks it.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <optional>

#include "programfixture.h"

namespace {

// Bounds each wait on its own, not their sum: the daemon's start, its first line of output, each
// bus call, and the search for the program.
constexpr int TimeoutMs = 10000;
// The literals join into one string that is compared whole. Its length also gives the expected
// character count and the last letter's offset, so the double spaces count too.
const QString Caption =
    "Brisvane using Brushtool 1st Click  than Alt+Click draws Circle using brush tool. "
    "1st Click  than Ctrl+Click draws Lines using brush tool.(Hold Ctrl to mimic polyline)";

// One accessible object: the bus name of its application and its path.
struct TNode {
  QString Service;
  QString Path;
};

class AtSpi : public ProgramFixture {
 protected:
  // Order matters: a child process takes its environment when it starts, so the variables are set
  // before the base SetUp, which comes last. If an assertion fails on the way, GoogleTest skips
  // the test body but still calls TearDown, which then restores whatever Saved holds.
  void SetUp() override {
    ASSERT_TRUE(Runtime.isValid());
    // Private: the accessibility bus puts its socket under the runtime directory.
    Saved = {{"XDG_RUNTIME_DIR", qgetenv("XDG_RUNTIME_DIR")},
             {"DBUS_SESSION_BUS_ADDRESS", qgetenv("DBUS_SESSION_BUS_ADDRESS")},
             {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", qgetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")}};
    qputenv("XDG_RUNTIME_DIR", Runtime.path().toLocal8Bit());

    SessionBus.setStandardErrorFile(QProcess::nullDevice());
    // --nofork keeps the daemon as the direct child of SessionBus, so terminate() reaches it.
    // --print-address=1 writes the address to standard output, where FirstLineOf reads it.
    SessionBus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(SessionBus.waitForStarted(TimeoutMs)) << "cannot start dbus-daemon";
    const QByteArray Address = FirstLineOf(SessionBus, TimeoutMs);
    ASSERT_FALSE(Address.isEmpty()) << "dbus-daemon gave no address";
    qputenv("DBUS_SESSION_BUS_ADDRESS", Address);
    // A screen reader running switches the bridge on; the test stands in for one.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");

    // Starting the accessibility bus first, as a desktop session does, so the program finds it.
    QDBusConnection Session = QDBusConnection::connectToBus(QString::fromUtf8(Address), "session");
    ASSERT_TRUE(Session.isConnected()) << Session.lastError().message().toStdString();
    // Calling the name is enough to start the service behind it: the session bus activates it on
    // demand. The reply carries the address of a second, separate bus, which all the later queries
    // use.
    const QDBusMessage Reply = Session.call(
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"),
        QDBus::Block, TimeoutMs);
    ASSERT_EQ(Reply.type(), QDBusMessage::ReplyMessage) << "no accessibility bus: " << Reply.errorMessage().toStdString();
    Bus = QDBusConnection::connectToBus(Reply.arguments().value(0).toString(), "a11y");
    ASSERT_TRUE(Bus.isConnected()) << Bus.lastError().message().toStdString();

    ProgramFixture::SetUp();
  }

  void TearDown() override {
    ProgramFixture::TearDown();
    // Frees both connection names. connectToBus hands back an existing connection of the same
    // name, so without this a later test in the same process would get the one to this test's bus.
    QDBusConnection::disconnectFromBus("a11y");
    QDBusConnection::disconnectFromBus("session");
    // The accessibility bus and its registry end with the session bus.
    SessionBus.terminate();
    if (!SessionBus.waitForFinished(TimeoutMs)) SessionBus.kill();
    // A null value means the variable was not set, so it is removed again rather than left behind
    // as an empty one.
    for (const auto& [Name, Value] : Saved)
      if (Value.isNull()) qunsetenv(Name); else qputenv(Name, Value);
  }

  // Blocks until the reply or the timeout. A failed call is recorded as a test failure, but the
  // test goes on with the reply it got; the helpers read it with value(0), which gives an invalid
  // QVariant, not an out-of-range access, when there are no arguments.
  QDBusMessage Call(const TNode& Node, const QString& Interface, const QString& Method, const QVariantList& Args = {}) {
    QDBusMessage Message = QDBusMessage::createMethodCall(Node.Service, Node.Path, Interface, Method);
    Message.setArguments(Args);
    const QDBusMessage Reply = Bus.call(Message, QDBus::Block, TimeoutMs);
    EXPECT_EQ(Reply.type(), QDBusMessage::ReplyMessage)
        << Interface.toStdString() << "." << Method.toStdString() << " on " << Node.Path.toStdString() << ": "
        << Reply.errorMessage().toStdString();
    return Reply;
  }
  // Get wraps its result in a D-Bus variant, so the value is unpacked twice: from the reply's
  // argument to QDBusVariant, then to the QVariant inside.
  QVariant Property(const TNode& Node, const QString& Interface, const QString& Name) {
    const QDBusMessage Reply = Call(Node, "org.freedesktop.DBus.Properties", "Get", {Interface, Name});
    return Reply.arguments().value(0).value<QDBusVariant>().variant();
  }
  QString Name(const TNode& Node) { return Property(Node, "org.a11y.atspi.Accessible", "Name").toString(); }
  std::string Role(const TNode& Node) {
    return Call(Node, "org.a11y.atspi.Accessible", "GetRoleName").arguments().value(0).toString().toStdString();
  }
  // The reply is one array of (bus name, object path) structures, which Qt leaves undecoded as a
  // QDBusArgument. The reads must follow that layout exactly, with the path taken as
  // QDBusObjectPath because it is not a plain string on the wire.
  std::vector<TNode> Children(const TNode& Node) {
    std::vector<TNode> Nodes;
    const QDBusMessage Reply = Call(Node, "org.a11y.atspi.Accessible", "GetChildren");
    if (Reply.arguments().isEmpty()) return Nodes;
    const QDBusArgument List = Reply.arguments().at(0).value<QDBusArgument>();
    List.beginArray();
    while (!List.atEnd()) {
      TNode Child;
      QDBusObjectPath Path;
      List.beginStructure();
      List >> Child.Service >> Path;
      List.endStructure();
      Child.Path = Path.path();
      Nodes.push_back(Child);
    }
    List.endArray();
    return Nodes;
  }
  // Looks at direct children only and returns the first match, asking for one name per child.
  std::optional<TNode> ChildNamed(const TNode& Parent, const QString& Wanted) {
    for (const TNode& Child : Children(Parent))
      if (Name(Child) == Wanted) return Child;
    return std::nullopt;
  }
  // The program's application object, once it has registered with the bus.
  std::optional<TNode> Application() {
    const TNode Registry{"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"};
    QElapsedTimer Clock;
    Clock.start();
    // Looks at least once, then about every 100 ms. The clock is read only between looks, so a
    // slow call can carry the search past the limit.
    do {
      if (auto App = ChildNamed(Registry, "Brisvane")) return App;
      QThread::msleep(100);
    } while (Clock.elapsed() < TimeoutMs);
    return std::nullopt;
  }
  // x, y, width, height on the screen.
  QRect Extents(const TNode& Node) {
    // 0 asks for screen coordinates. It must be sent unsigned, as the method's signature demands;
    // a plain 0 would go out as a signed integer.
    const QDBusMessage Reply = Call(Node, "org.a11y.atspi.Component", "GetExtents", {quint32(0)});
    if (Reply.arguments().isEmpty()) return {};
    const QDBusArgument Box = Reply.arguments().at(0).value<QDBusArgument>();
    int X = 0, Y = 0, W = 0, H = 0;
    Box.beginStructure();
    Box >> X >> Y >> W >> H;
    Box.endStructure();
    return {X, Y, W, H};
  }

  // QDBusConnection has no default constructor, so this is a placeholder until SetUp assigns the
  // real connection.
  QDBusConnection Bus{QString()};

 private:
  // Declared before SessionBus and so destroyed after it: the directory outlives the process that
  // uses it.
  QTemporaryDir Runtime;
  QProcess SessionBus;
  std::vector<std::pair<const char*, QByteArray>> Saved;
};

}  // namespace

TEST_F(AtSpi, WindowIsAFrameHoldingTheCanvasAndTheInstructionsAsText) {
  const std::optional<TNode> App = Application();
  ASSERT_TRUE(App) << "the program never registered with the accessibility bus";
  const std::vector<TNode> Windows = Children(*App);
  ASSERT_EQ(Windows.size(), 1u);
  const TNode& Window = Windows.front();
  EXPECT_EQ(Role(Window), "frame");
  EXPECT_EQ(Name(Window), WindowTitle());

  const std::optional<TNode> View = ChildNamed(Window, "Drawing area");
  ASSERT_TRUE(View) << "no child of the window is named \"Drawing area\"";
  EXPECT_EQ(Role(*View), "canvas");
  EXPECT_EQ(Property(*View, "org.a11y.atspi.Accessible", "Description").toString(),
            "Press and drag to paint white spray. After a click, a Ctrl+click draws a straight stroke back to that "
            "point and an Alt+click a dotted circle around it. The mouse wheel zooms. Ctrl+Z undoes the last step and "
            "Ctrl+Y redoes it.");

  const std::optional<TNode> Panel = ChildNamed(Window, "Instructions");
  ASSERT_TRUE(Panel) << "no child of the window is named \"Instructions\"";
  // The toolkit's static text; on this bus, the role plain labels have.
  EXPECT_EQ(Role(*Panel), "label");
  const QStringList Interfaces = Call(*Panel, "org.a11y.atspi.Accessible", "GetInterfaces").arguments().value(0).toStringList();
  ASSERT_TRUE(Interfaces.contains("org.a11y.atspi.Text")) << Interfaces.join(", ").toStdString();
  // An end offset of -1 means up to the end of the text.
  EXPECT_EQ(Call(*Panel, "org.a11y.atspi.Text", "GetText", {0, -1}).arguments().value(0).toString(), Caption);
  EXPECT_EQ(Property(*Panel, "org.a11y.atspi.Text", "CharacterCount").toInt(), Caption.size());

  // The caption's first and last letters lie inside the panel, in that order, where they are drawn.
  const QRect PanelBox = Extents(*Panel);
  ASSERT_FALSE(PanelBox.isEmpty());
  // Unlike GetExtents, this method returns four separate integers, not one structure. Any other
  // reply gives a null rectangle, which QRect::contains rejects, so the checks below fail instead
  // of passing by accident.
  auto Letter = [&](int Offset) {
    const QDBusMessage Reply = Call(*Panel, "org.a11y.atspi.Text", "GetCharacterExtents", {Offset, quint32(0)});
    const QVariantList Out = Reply.arguments();
    return Out.size() == 4 ? QRect(Out[0].toInt(), Out[1].toInt(), Out[2].toInt(), Out[3].toInt()) : QRect();
  };
  const QRect First = Letter(0), Last = Letter(Caption.size() - 1);
  EXPECT_TRUE(PanelBox.contains(First)) << "first letter outside the panel";
  EXPECT_TRUE(PanelBox.contains(Last)) << "last letter outside the panel";
  EXPECT_LT(First.right(), Last.left());
  // A round trip: offset 20 is the "t" of "Brushtool" ("B" is 15), and asking which letter lies at
  // the centre of its box must give 20 again. The centre keeps clear of the edges shared with its
  // neighbours.
  const QPoint Middle = Letter(20).center();
  EXPECT_EQ(Call(*Panel, "org.a11y.atspi.Text", "GetOffsetAtPoint", {Middle.x(), Middle.y(), quint32(0)})
                .arguments().value(0).toInt(),
            20);
}
