// The program's start-up and shutdown, run as main runs it against the whole test server: the command
// line, the window full screen without a cursor, connected with its form shown and the server's messages
// as pop-ups, and the order of the shutdown; the stop signals, also of the real program, full screen as
// the command line's choice alone, the retry of a given address, closing the window without a tray, and
// a server heard just before the end stored whichever way the program ends.
#include "DODPaths.h"
#include "DesktopLayer.h"
#include "NotificationWidget.h"
#include "OpenPopups.h"
#include "PeerMessages.h"
#include "PeerProgram.h"
#include "ProcessOutput.h"
#include "RPiWindow.h"
#include "ServerRecord.h"
#include "SessionFixture.h"
#include "TempFiles.h"
#include "TolvRemote.h"
#include "WaitFor.h"
#include "ZV_buildinfo.h"
#include "ZV_server_list.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>

#include <csignal>
#include <unistd.h>

namespace {

// The program's command line, kept alive while the program runs.
class CommandLine {
public:
    explicit CommandLine(const QStringList& args)
    {
        storage.push_back("tolv_remote");
        for (const QString& a : args)
            storage.push_back(a.toStdString());
        for (auto& s : storage)
            pointers.push_back(&s[0]);
        pointers.push_back(nullptr);
    }
    int argc() const { return int(pointers.size()) - 1; }
    char** argv() { return pointers.data(); }

private:
    std::vector<std::string> storage;
    std::vector<char*> pointers;
};

RPiWindow* panelWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<RPiWindow*>(w))
            return window;
    return nullptr;
}

int page(RPiWindow* window)
{
    return window->findChild<QStackedWidget*>("stackedWidget")->currentIndex();
}

// The tray menu's entry, as the operator picks it.
void pickFromTray(RPiWindow* window, const QString& text)
{
    for (QAction* action : window->trayIcon()->contextMenu()->actions())
        if (action->text() == text) {
            action->trigger();
            return;
        }
    QFAIL(qPrintable("no tray entry " + text));
}

// Threads that carry the program's name: Qt names its own (its thread pool's, QtTest's watchdog), the base
// layer's keep the name they inherit.
int threadCount()
{
    auto name = [](const QString& task) {
        QFile comm(task + "/comm");
        return comm.open(QIODevice::ReadOnly) ? comm.readAll() : QByteArray();
    };
    const QByteArray program = name("/proc/self");
    int count = 0;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        count += name("/proc/self/task/" + task) == program ? 1 : 0;
    return count;
}

QByteArray sessionFile()
{
    return readFile(DOD::userPath(0, "session"));
}

// A switch's state in the session file: "true", "false", or empty when it has none.
QString storedSwitch(const char* name)
{
    return QSettings(DOD::userPath(0, "session"), QSettings::IniFormat).value(QString("button/") + name).toString();
}

// A session with both auto-connect switches on, and a server connected to before.
void storeSwitchesOn(const QString& lastServer)
{
    QSettings session(DOD::userPath(0, "session"), QSettings::IniFormat);
    session.setValue("button/checkAutoConnectBroadcast", true);
    session.setValue("button/checkAutoConnectLast", true);
    QSettings("ZVK", "TolvRemote").setValue("last_connect_ip", lastServer);
}

} // namespace

class TestTolvRemote : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startConnectQuit_data();
    void startConnectQuit();
    void commandLine_data();
    void commandLine();
    void closingTheWindow();
    void stopSignalsSaveTheOperatorsChoice_data();
    void stopSignalsSaveTheOperatorsChoice();
    void realProgramStopsOnSigterm();
    void serverHeardJustBeforeTheEndIsStored_data();
    void serverHeardJustBeforeTheEndIsStored();
    void realProgramStopsDuringAnEndlessScript();
    void realProgramShowsQmlWithoutOpenGL();
    void fullScreenIsTheCommandLinesChoice();
    void givenAddressIsTriedUntilTheServerIsUp();
    void applicationSetUp();

private:
    // Runs the program with args; during() runs once its event loop turns and must end it.
    static int run(const QStringList& args, const std::function<void()>& during);
};

void TestTolvRemote::initTestCase()
{
    // The program's user files, also for a case that runs before the program has named itself.
    nameAsThePanel();
}

void TestTolvRemote::init()
{
    clearPanelFiles();
    QFile::remove(DOD::userPath(0, "session"));
}

void TestTolvRemote::cleanup()
{
    qDeleteAll(openPopups());
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

int TestTolvRemote::run(const QStringList& args, const std::function<void()>& during)
{
    CommandLine line(args);
    QTimer::singleShot(0, [&during] {
        during();
        // A check that failed returned early: the program must end all the same.
        if (QTest::currentTestFailed())
            QCoreApplication::exit(-1);
    });
    return runTolvRemote(line.argc(), line.argv());
}

void TestTolvRemote::startConnectQuit_data()
{
    QTest::addColumn<bool>("fromTray");
    QTest::newRow("event loop ended, as by a critical error") << false;
    QTest::newRow("Exit from the tray menu") << true;
}

void TestTolvRemote::startConnectQuit()
{
    QFETCH(bool, fromTray);
    const int threadsBefore = threadCount();
    auto whole = std::make_unique<Server>();
    Server& server = *whole;
    QVERIFY(server.started);
    auto messages = std::make_unique<PeerMessages>(*server.peer);
    messages->setGreeting({PacketMessage(ZV_Server::Warning, "Boiler 2 overheated"),
                           PacketMessage(ZV_Server::Info, "Pump 1 stopped"),
                           PacketMessage(ZV_Server::Info, "Night mode at 22:00")});
    // Whether the session file held the window's entry when each connection of the panel closed.
    WaitFor state;
    std::map<int, bool> closedAfterSave;
    piConnectU(server.peer->sessionClosed, messages.get(), [&](int i) {
        const bool saved = sessionFile().contains("checkAutoConnectLast");
        state.change([&] { closedAfterSave[i] = saved; });
    });
    int messageSession = -1;

    const int code = run({"--address", "127.0.0.1", "--fullscreen", "--no-cursor"}, [&] {
        RPiWindow* window = panelWindow();
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(page(window) == 4, 20000);
        QVERIFY(window->isVisible());
        QVERIFY(window->isFullScreen());
        QCOMPARE(window->geometry(), window->screen()->geometry());
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BlankCursor);
        QCOMPARE(DesktopLayer::instance()->mainWindow.data(), window);
        QTRY_COMPARE_WITH_TIMEOUT(openPopups().size(), 3, 20000);
        QCOMPARE(messages->sessionCount(), 1);
        for (int i = 0; i < server.peer->sessionCount(); ++i)
            if (server->session(i).identification.role == ZV_Server::RoleMessages)
                messageSession = i;
        QCOMPARE(server.peer->closedSessionCount(), 0);
        if (fromTray)
            pickFromTray(window, "Exit");
        else
            QCoreApplication::exit(0);
    });

    QCOMPARE(code, 0);
    // The window is gone, and with it the layer's pointer to it.
    QVERIFY(!panelWindow());
    QVERIFY(DesktopLayer::instance()->mainWindow.isNull());
    const int sessions = server.peer->sessionCount();
    QVERIFY(sessions >= 2);
    QVERIFY(state.until([&] { return int(closedAfterSave.size()) == sessions; }));
    // The session is written before the connections close. Exit from the tray first has the controller
    // end its own connections; the message connection still closes only after the session is written.
    QVERIFY(messageSession >= 0);
    QVERIFY(state.read([&] { return closedAfterSave.at(messageSession); }));
    if (!fromTray)
        for (int i = 0; i < sessions; ++i)
            QVERIFY2(state.read([&] { return closedAfterSave.at(i); }), qPrintable(QString::number(i)));
    // The switches the window adds; a window shown full screen leaves no geometry of that state.
    const QSettings session(DOD::userPath(0, "session"), QSettings::IniFormat);
    QVERIFY(session.allKeys().join(' ').contains("checkAutoConnectLast"));
    QVERIFY(!session.allKeys().join(' ').contains("ZVMainWindow"));
    // No thread of the panel is left once the server's are gone too.
    messages.reset();
    whole.reset();
    QTRY_COMPARE(threadCount(), threadsBefore);
}

void TestTolvRemote::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<bool>("noCursor");
    QTest::newRow("short keys") << QStringList{"-a", "127.0.0.1", "-f"} << true << true << false;
    QTest::newRow("address with =") << QStringList{"--address=127.0.0.1"} << true << false << false;
    QTest::newRow("empty address: the window chooses") << QStringList{"--address="} << false << false << false;
    QTest::newRow("nothing: the window chooses") << QStringList() << false << false << false;
    QTest::newRow("no short form for no-cursor") << QStringList{"-n"} << false << false << false;
    QTest::newRow("no-cursor alone") << QStringList{"--no-cursor"} << false << false << true;
}

// Without an address the window decides, and with both switches off (a first start) it dials nothing.
void TestTolvRemote::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(bool, connects);
    QFETCH(bool, fullScreen);
    QFETCH(bool, noCursor);
    Server server;
    QVERIFY(server.started);

    const int code = run(args, [&] {
        RPiWindow* window = panelWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->isFullScreen(), fullScreen);
        QCOMPARE(QApplication::overrideCursor() != nullptr, noCursor);
        if (connects)
            QTRY_VERIFY_WITH_TIMEOUT(page(window) == 4, 20000);
        else
            QTest::qWait(1500);
        QCOMPARE(server.peer->sessionCount() > 0, connects);
        // The event loop's code is the program's.
        QCoreApplication::exit(7);
    });
    QCOMPARE(code, 7);
}

// With a system tray, closing the window only hides it; without one nothing could show it again, so
// closing it ends the program as "Exit" does, the session saved.
void TestTolvRemote::closingTheWindow()
{
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
    bool stillRunning = false;
    // A program that goes on without a way back is ended here, and fails.
    QTimer stuck;
    stuck.setSingleShot(true);
    connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    const int code = run({}, [&] {
        RPiWindow* window = panelWindow();
        QVERIFY(window);
        stuck.start(5000);
        window->close();
        QTest::qWait(500);
        QVERIFY(!window->isVisible());
        stillRunning = true;
        if (tray)
            pickFromTray(window, "Exit");
    });
    QCOMPARE(code, 0);
    QVERIFY(stillRunning);
    QCOMPARE(storedSwitch("checkAutoConnectLast"), QString("false"));
}

void TestTolvRemote::stopSignalsSaveTheOperatorsChoice_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM, from a service manager") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// The operator disconnects from the tray, which turns both switches off; a service manager then stops
// the panel. The next start must not connect by itself: the signal ran the shutdown that saves the
// switches.
void TestTolvRemote::stopSignalsSaveTheOperatorsChoice()
{
    QFETCH(int, signal);
    Server server;
    QVERIFY(server.started);
    storeSwitchesOn("127.0.0.1");
    const int code = run({}, [&] {
        RPiWindow* window = panelWindow();
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(page(window) == 4, 20000);
        pickFromTray(window, "Disconnect");
        QTRY_COMPARE_WITH_TIMEOUT(page(window), 0, 20000);
        QCOMPARE(::kill(::getpid(), signal), 0);
    });
    QCOMPARE(code, 0);
    QCOMPARE(storedSwitch("checkAutoConnectBroadcast"), QString("false"));
    QCOMPARE(storedSwitch("checkAutoConnectLast"), QString("false"));
    const int sessions = server.interfaceSessionCount();

    run({}, [&] {
        QTest::qWait(1500);
        QCOMPARE(page(panelWindow()), 0);
        QCoreApplication::exit(0);
    });
    QCOMPARE(server.interfaceSessionCount(), sessions);
}

// The program as a service manager runs it: SIGTERM ends it normally, with its session written.
void TestTolvRemote::realProgramStopsOnSigterm()
{
    QProcess panel;
    panel.setProcessChannelMode(QProcess::MergedChannels);
    panel.start(ZV_PANEL_PROGRAM, QStringList());
    QVERIFY(panel.waitForStarted(10000));
    // Written after the stop signals are taken over, and before the event loop runs.
    QByteArray output;
    QVERIFY(waitForOutput(panel, "package location", 20000, output));
    // Nothing is written yet: what the file holds below, the shutdown wrote.
    QVERIFY(!QFile::exists(DOD::userPath(0, "session")));
    panel.terminate();
    QVERIFY(panel.waitForFinished(20000));
    QCOMPARE(panel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(panel.exitCode(), 0);
    QCOMPARE(storedSwitch("checkAutoConnectLast"), QString("false"));
    QVERIFY(sessionFile().contains("ZVMainWindow"));
}

void TestTolvRemote::serverHeardJustBeforeTheEndIsStored_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("Exit from the tray menu") << "tray";
    QTest::newRow("SIGTERM, from a service manager") << "signal";
    QTest::newRow("event loop ended, as by a critical error") << "exit";
}

// The list is stored a while after it changes; the program's end does not wait for that.
void TestTolvRemote::serverHeardJustBeforeTheEndIsStored()
{
    QFETCH(QString, end);
    const int code = run({}, [&] {
        RPiWindow* window = panelWindow();
        QVERIFY(window);
        window->serverDetected(serverRecord("Hall", "10.0.0.5"));
        if (end == "tray")
            pickFromTray(window, "Exit");
        else if (end == "signal")
            QCOMPARE(::kill(::getpid(), SIGTERM), 0);
        else
            QCoreApplication::exit(0);
    });
    QCOMPARE(code, 0);
    const QList<PacketServerInfo> stored =
        decodeServerList(QSettings("ZVK", "TolvRemote").value("last_servers").toByteArray(), maxListedServers);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().address.toQString(), QString("10.0.0.5"));
}

// A server whose QML never gives the Qt thread back: SIGTERM sent meanwhile still ends the program, by the
// ordinary shutdown once the script is interrupted, and the session file holds what it held.
void TestTolvRemote::realProgramStopsDuringAnEndlessScript()
{
    QTemporaryDir dir;
    const QString ui = dir.filePath("f.ui"), rcc = dir.filePath("f.rcc"), qrc = dir.filePath("f.qrc");
    QVERIFY(writeFile(dir.filePath("main.qml"),
                      "import QtQuick 2.12\nItem {\n    Timer { interval: 200; running: true\n"
                      "        onTriggered: { console.log('looping'); while (true) {} } }\n}\n"));
    QVERIFY(writeFile(qrc, "<RCC><qresource prefix=\"/\"><file>main.qml</file></qresource></RCC>"));
    QCOMPARE(QProcess::execute(ZV_RCC, {"--binary", "-o", rcc, qrc}), 0);
    QVERIFY(writeFile(ui,
                      "<ui version=\"4.0\"><class>Form</class><widget class=\"QWidget\" name=\"Form\">"
                      "<layout class=\"QVBoxLayout\" name=\"layout\"><item><widget class=\"QQuickWidget\" "
                      "name=\"view\"><property name=\"source\"><url><string>qrc:/main.qml</string></url>"
                      "</property></widget></item></layout></widget></ui>"));
    PeerProgram peer(ZV_PEER_PROGRAM, {"--form", ui, "--bundle", rcc});
    QVERIFY(peer.waitUntilListening());
    storeSwitchesOn("127.0.0.1");
    const QByteArray session = sessionFile();

    QProcess panel;
    panel.setProcessChannelMode(QProcess::MergedChannels);
    // QML views render without OpenGL on the test screen.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QUICK_BACKEND", "software");
    panel.setProcessEnvironment(environment);
    panel.start(ZV_PANEL_PROGRAM, {"--address", "127.0.0.1"});
    QVERIFY(panel.waitForStarted(10000));
    QByteArray output;
    QVERIFY2(waitForOutput(panel, "looping", 30000, output), output.right(3000).constData());
    panel.terminate();
    QVERIFY(panel.waitForFinished(20000));
    output += panel.readAll();
    QVERIFY2(output.contains("scripts are interrupted"), output.constData());
    QCOMPARE(panel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(panel.exitCode(), 0);
    QCOMPARE(storedSwitch("checkAutoConnectBroadcast"), QString("true"));
    QCOMPARE(storedSwitch("checkAutoConnectLast"), QString("true"));
    QVERIFY(sessionFile().startsWith(session.left(session.indexOf("[window]"))));
}

// On a display that gives no OpenGL context (the test screen) the sample form's QML view is drawn, and the
// program runs on instead of ending where Qt Quick finds none; its compiled QML is not kept.
void TestTolvRemote::realProgramShowsQmlWithoutOpenGL()
{
    PeerProgram peer(ZV_PEER_PROGRAM, {});
    QVERIFY(peer.waitUntilListening());
    // Where Qt keeps compiled QML, as an earlier panel may have left it. This program's own forms, built under
    // the panel's names before the switch was set, leave theirs there too.
    const QString compiled = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/qmlcache";
    QVERIFY(QDir(compiled).removeRecursively());
    QVERIFY(QDir().mkpath(compiled));
    QProcess panel;
    panel.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QUICK_BACKEND");
    panel.setProcessEnvironment(environment);
    panel.start(ZV_PANEL_PROGRAM, {"--address", "127.0.0.1"});
    QVERIFY(panel.waitForStarted(10000));
    QByteArray output;
    QVERIFY2(waitForOutput(panel, "recv ui", 30000, output), output.right(3000).constData());
    QVERIFY(!panel.waitForFinished(1500));
    // The view's QML is compiled anew at every start: none of it is kept.
    QCOMPARE(QDir(compiled).entryList(QDir::Files), QStringList());
    panel.terminate();
    QVERIFY(panel.waitForFinished(20000));
    QCOMPARE(panel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(panel.exitCode(), 0);
}

// One run full screen does not make the next one full screen, and leaves the window's normal place and
// size of the run before it.
void TestTolvRemote::fullScreenIsTheCommandLinesChoice()
{
    const QRect normal(30, 40, 500, 350);
    run({}, [&] {
        panelWindow()->setGeometry(normal);
        QCoreApplication::exit(0);
    });
    run({"--fullscreen"}, [&] {
        QVERIFY(panelWindow()->isFullScreen());
        QCOMPARE(panelWindow()->geometry(), panelWindow()->screen()->geometry());
        QCoreApplication::exit(0);
    });
    run({}, [&] {
        RPiWindow* window = panelWindow();
        QVERIFY(!window->isFullScreen());
        QCOMPARE(window->size(), normal.size());
        QVERIFY(window->screen()->availableGeometry().contains(window->geometry()));
        QCoreApplication::exit(0);
    });
}

// A panel powered on before its server: the address of its command line is tried until the server is
// up, with nothing stored that would dial it.
void TestTolvRemote::givenAddressIsTriedUntilTheServerIsUp()
{
    std::unique_ptr<Server> server;
    const int code = run({"--address", "127.0.0.1"}, [&] {
        RPiWindow* window = panelWindow();
        QVERIFY(window);
        QTest::qWait(2000);
        QCOMPARE(page(window), 0);
        server = std::make_unique<Server>();
        QVERIFY(server->started);
        QTRY_VERIFY_WITH_TIMEOUT(page(window) == 4, 20000);
        QCoreApplication::exit(0);
    });
    QCOMPARE(code, 0);
    QVERIFY(server && server->interfaceSessionCount() >= 1);
}

// What the start-up sets on the application, and the bundles it takes fonts and translations from.
void TestTolvRemote::applicationSetUp()
{
    const int code = run({}, [] {
        QCOMPARE(QCoreApplication::applicationName(), QString("ZVK_Tolv_remote"));
        QCOMPARE(QCoreApplication::organizationName(), QString("ZVK"));
        QCOMPARE(QCoreApplication::applicationVersion(), QString(ZV_VERSION));
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_UseHighDpiPixmaps));
        QVERIFY(!QApplication::quitOnLastWindowClosed());
        QVERIFY(!QApplication::windowIcon().isNull());
        // The faces the start-up handed to the font database (a face it refuses takes no number).
        QStringList registered;
        for (int id = 0; !QFontDatabase::applicationFontFamilies(id).isEmpty(); ++id)
            registered << QFontDatabase::applicationFontFamilies(id);
        for (const char* family : {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"})
            QVERIFY2(registered.contains(family), family);
        QCoreApplication::exit(0);
    });
    QCOMPARE(code, 0);

    const QStringList fonts = QDir(":/fonts/").entryList({"*.ttf"}, QDir::Files);
    QCOMPARE(fonts.size(), 6);
    QStringList families;
    for (const QString& font : fonts) {
        const int id = QFontDatabase::addApplicationFont(":/fonts/" + font);
        QVERIFY2(id >= 0, qPrintable(font));
        families << QFontDatabase::applicationFontFamilies(id);
    }
    families.removeDuplicates();
    families.sort();
    QCOMPARE(families, QStringList({"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}));
    QVERIFY(QFile::exists(":/lang/tolv_remote_en.qm"));
}

QTEST_MAIN(TestTolvRemote)
#include "tst_tolvremote.moc"
