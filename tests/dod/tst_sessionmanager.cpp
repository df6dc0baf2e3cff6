/*
 * Tests SessionManager, which stores registered widgets in an INI file through QSettings under
 * keys made of a kind ("button/", "tab/", "stack/", "window/") and the widget's object name,
 * writes them on save and restores them on load. The Widgets helper builds one named widget of
 * each kind, and init deletes the session file before every test so no test sees another's values.
 * The tests cover round trips onto new widgets of the same names, keys that names cannot escape,
 * skipping writes when nothing changed, window geometry fitted to the screen without a window
 * state, and damaged values that must leave widgets as they were.
 */
#include "SessionManager.h"
#include "TempFiles.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

// A widget tree as a form or the panel would register it.
struct Widgets {
    // Three tabs give valid indexes 0 to 2 and four stack pages give 0 to 3, so the damaged-value
    // rows can ask for one past the end.
    Widgets()
    {
        check.setObjectName("checkAutoConnectLast");
        tabs.setObjectName("tabsRooms");
        for (const char* page : {"Hall", "Kitchen", "Garden"})
            tabs.addTab(new QWidget, page);
        stack.setObjectName("stackPumps");
        for (int i = 0; i < 4; ++i)
            stack.addWidget(new QWidget);
        window.setObjectName("ZVMainWindow");
    }
    // The registration order here is the order entryKeys reports.
    void registerWith(SessionManager& session)
    {
        session.addButton(&check);
        session.addTabWidget(&tabs);
        session.addStackedWidget(&stack);
        session.addWindow(&window);
    }

    QCheckBox check;
    QTabWidget tabs;
    QStackedWidget stack;
    QWidget window;
};

// The primary screen's usable area, from which the expected fitted window rectangles are computed.
QRect availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

class TestSessionManager : public QObject {
    Q_OBJECT
private slots:
    void init();
    void roundTripByObjectName();
    void entriesInRegistrationOrder();
    void namesCannotReachOtherKeys();
    void unnamedWidgetsAreNotRegistered();
    void goneWidgetsAreSkipped();
    void saveKeepsOtherEntriesOfTheFile();
    void unchangedValuesAreNotWritten();
    void windowGetsItsNormalGeometryOnly_data();
    void windowGetsItsNormalGeometryOnly();
    void fullScreenKeepsTheStoredNormalGeometry();
    void loadWindowsOnly();
    void clearForgetsEntriesAndMaybeTheFile();
    void withoutFileNothingIsTouched();
    void damagedValuesAreIgnored_data();
    void damagedValuesAreIgnored();
    void garbageFileLoadsNothing();

private:
    // Path of the session file in the home directory, removed again by init before each test.
    QString file;
};

void TestSessionManager::init()
{
    file = QDir::home().filePath("session");
    QFile::remove(file);
}

// The first scope destroys its widgets and session before the second set exists, so only the file
// carries the values across.
void TestSessionManager::roundTripByObjectName()
{
    {
        Widgets before;
        before.check.setChecked(true);
        before.tabs.setCurrentIndex(2);
        before.stack.setCurrentIndex(3);
        before.window.setGeometry(40, 50, 321, 234);
        SessionManager session(file);
        before.registerWith(session);
        session.save();
    }
    // Other widgets of the same names, as on the next start.
    Widgets after;
    // Default construction plus setFile is used here to cover the second way of naming the file.
    SessionManager session;
    session.setFile(file);
    after.registerWith(session);
    session.load();
    QVERIFY(after.check.isChecked());
    QCOMPARE(after.tabs.currentIndex(), 2);
    QCOMPARE(after.stack.currentIndex(), 3);
    // Only the size is compared, since the platform may place the window elsewhere.
    QCOMPARE(after.window.size(), QSize(321, 234));
}

void TestSessionManager::entriesInRegistrationOrder()
{
    Widgets w;
    SessionManager session(file);
    w.registerWith(session);
    QCOMPARE(session.entryKeys(),
             QStringList({"button/checkAutoConnectLast", "tab/tabsRooms", "stack/stackPumps", "window/ZVMainWindow"}));
}

// If "../" were taken as a path step, this tab name would write over the button's key.
void TestSessionManager::namesCannotReachOtherKeys()
{
    // A form's object names are chosen by a server.
    QTabWidget tabs;
    tabs.setObjectName("../button/checkAutoConnectLast");
    tabs.addTab(new QWidget, "a");
    tabs.addTab(new QWidget, "b");
    tabs.setCurrentIndex(1);
    SessionManager session(file);
    session.addTabWidget(&tabs);
    session.save();

    const QSettings settings(file, QSettings::IniFormat);
    // Exactly one key is written, under "tab/", and the button key stays absent.
    QCOMPARE(settings.allKeys().size(), 1);
    QVERIFY(settings.allKeys().first().startsWith("tab/"));
    QVERIFY(!settings.contains("button/checkAutoConnectLast"));

    QTabWidget again;
    again.setObjectName(tabs.objectName());
    again.addTab(new QWidget, "a");
    again.addTab(new QWidget, "b");
    SessionManager reader(file);
    reader.addTabWidget(&again);
    reader.load();
    // A widget with the same odd name still reads its own value back.
    QCOMPARE(again.currentIndex(), 1);
}

// A widget with no object name has no key to store under, and a null pointer is not registered
// either.
void TestSessionManager::unnamedWidgetsAreNotRegistered()
{
    QCheckBox unnamed;
    SessionManager session(file);
    session.addButton(&unnamed);
    session.addButton(nullptr);
    QVERIFY(session.entryKeys().isEmpty());
}

// The checkbox is destroyed after the first save. The later save and load must skip it and leave
// the stored text "true" in place.
void TestSessionManager::goneWidgetsAreSkipped()
{
    SessionManager session(file);
    auto check = std::make_unique<QCheckBox>();
    check->setObjectName("gone");
    check->setChecked(true);
    session.addButton(check.get());
    session.save();
    check.reset();
    session.save();
    session.load();
    QCOMPARE(QSettings(file, QSettings::IniFormat).value("button/gone").toString(), QString("true"));
}

// Both managers write the same file, and the second save must not drop the key that the first one
// wrote.
void TestSessionManager::saveKeepsOtherEntriesOfTheFile()
{
    // The application's session and the window's form session share one file.
    Widgets application;
    application.check.setChecked(true);
    SessionManager applicationSession(file);
    applicationSession.addButton(&application.check);
    applicationSession.save();

    Widgets form;
    form.tabs.setCurrentIndex(1);
    SessionManager formSession(file);
    formSession.addTabWidget(&form.tabs);
    formSession.save();

    const QSettings settings(file, QSettings::IniFormat);
    QCOMPARE(settings.value("button/checkAutoConnectLast").toString(), QString("true"));
    QCOMPARE(settings.value("tab/tabsRooms").toInt(), 1);
}

// Saved every second while a form shows: a file that holds every value already is left alone.
void TestSessionManager::unchangedValuesAreNotWritten()
{
    Widgets w;
    w.check.setChecked(true);
    w.tabs.setCurrentIndex(2);
    w.window.setGeometry(40, 50, 321, 234);
    SessionManager session(file);
    w.registerWith(session);
    session.save();
    // FileStamp captures the file's state after the first write. Equal stamps after the repeated
    // saves show the file was not written again.
    const FileStamp first(file);
    QVERIFY(first.exists());
    for (int i = 0; i < 3; ++i)
        session.save();
    QVERIFY(FileStamp(file) == first);

    // As on the next start: the values come from the file, as text.
    {
        Widgets again;
        SessionManager reader(file);
        again.registerWith(reader);
        reader.load();
        reader.save();
    }
    QVERIFY(FileStamp(file) == first);

    // One value that changes is written, and only once.
    w.tabs.setCurrentIndex(1);
    session.save();
    const FileStamp second(file);
    // The stamp differs after the tab changes, and the next unchanged save leaves the new stamp
    // alone.
    QVERIFY(second != first);
    QCOMPARE(QSettings(file, QSettings::IniFormat).value("tab/tabsRooms").toInt(), 1);
    session.save();
    QVERIFY(FileStamp(file) == second);
}

void TestSessionManager::windowGetsItsNormalGeometryOnly_data()
{
    // Each row: the window state to save in, the geometry saved, and the geometry expected after
    // load.
    const QRect area = availableArea();
    QTest::addColumn<int>("state");
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QRect>("restored");
    QTest::newRow("saved full screen") << int(Qt::WindowFullScreen) << QRect(40, 50, 321, 234)
                                       << QRect(40, 50, 321, 234);
    QTest::newRow("saved maximised") << int(Qt::WindowMaximized) << QRect(40, 50, 321, 234) << QRect(40, 50, 321, 234);
    // A rectangle three times the area's size is cut down to the area itself, keeping the top-left
    // corner.
    QTest::newRow("larger than the screen: shrunk onto it")
        << int(Qt::WindowNoState) << QRect(area.topLeft(), area.size() * 3) << QRect(area.topLeft(), area.size());
    // QRect::right() is left plus width minus one, so right() + 1 - 300 puts the window's right
    // edge on the area's edge. For an area of 0,0 1920x1040 that gives x 1620 and y 840.
    QTest::newRow("beyond the screen: moved onto it")
        << int(Qt::WindowNoState) << QRect(area.right() + 500, area.bottom() + 500, 300, 200)
        << QRect(area.right() + 1 - 300, area.bottom() + 1 - 200, 300, 200);
    // A window sticking out over the top-left corner is pushed in to the area's corner, keeping
    // its size.
    QTest::newRow("hanging over the top left corner")
        << int(Qt::WindowNoState) << QRect(area.left() - 100, area.top() - 50, 300, 200)
        << QRect(area.left(), area.top(), 300, 200);
}

// The session gives a window back its place and size, never a state: full screen is the command line's
// choice, and a window taller than its screen would hide its bottom.
void TestSessionManager::windowGetsItsNormalGeometryOnly()
{
    QFETCH(int, state);
    QFETCH(QRect, saved);
    QFETCH(QRect, restored);
    {
        QWidget before;
        before.setObjectName("ZVMainWindow");
        before.setGeometry(saved);
        before.show();
        QVERIFY(QTest::qWaitForWindowExposed(&before));
        // The state is set after the window is exposed, and QTRY_COMPARE waits until the platform
        // has applied it.
        before.setWindowState(Qt::WindowStates(state));
        QTRY_COMPARE(int(before.windowState()), state);
        // As a session written before the state stopped being stored.
        QSettings(file, QSettings::IniFormat).setValue("window/ZVMainWindow", before.saveGeometry());
    }
    QWidget after;
    after.setObjectName("ZVMainWindow");
    SessionManager session(file);
    session.addWindow(&after);
    session.load();
    // Even a geometry saved full screen or maximised comes back with no window state.
    QCOMPARE(after.windowState(), Qt::WindowNoState);
    QCOMPARE(after.geometry(), restored);
    after.show();
    QVERIFY(QTest::qWaitForWindowExposed(&after));
    QVERIFY(!after.isFullScreen());
    QVERIFY(!after.isMaximized());
    // The platform may still move the window to fit its frame on the screen.
    QCOMPARE(after.size(), restored.size());
}

// A run full screen leaves the normal geometry of the run before it in the file, and a window shown full
// screen when the session loads keeps its state and size.
void TestSessionManager::fullScreenKeepsTheStoredNormalGeometry()
{
    {
        QWidget normal;
        normal.setObjectName("ZVMainWindow");
        normal.setGeometry(40, 50, 321, 234);
        SessionManager session(file);
        session.addWindow(&normal);
        session.save();
    }
    const FileStamp stored(file);
    QWidget fullScreen;
    fullScreen.setObjectName("ZVMainWindow");
    SessionManager session(file);
    session.addWindow(&fullScreen);
    fullScreen.showFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(&fullScreen));
    // The full-screen geometry is taken before load, so the check below shows that load left both
    // state and geometry alone.
    const QRect screen = fullScreen.geometry();
    session.load();
    QVERIFY(fullScreen.isFullScreen());
    QCOMPARE(fullScreen.geometry(), screen);
    // Covering the screen the way the panel does where no window manager takes the state.
    fullScreen.setGeometry(fullScreen.screen()->geometry());
    // Saving while the window covers the screen must leave the file, and with it the earlier
    // normal geometry, untouched.
    session.save();
    QVERIFY(FileStamp(file) == stored);

    QWidget next;
    next.setObjectName("ZVMainWindow");
    SessionManager nextSession(file);
    nextSession.addWindow(&next);
    nextSession.load();
    // The whole rectangle is compared, because this window is never shown and nothing moves it.
    QCOMPARE(next.geometry(), QRect(40, 50, 321, 234));
}

void TestSessionManager::loadWindowsOnly()
{
    {
        Widgets before;
        before.check.setChecked(true);
        before.window.resize(300, 200);
        SessionManager session(file);
        before.registerWith(session);
        session.save();
    }
    Widgets after;
    SessionManager session(file);
    after.registerWith(session);
    // load(true) restores only windows, so the window gets its size back while the checkbox stays
    // unchecked.
    session.load(true);
    QCOMPARE(after.window.size(), QSize(300, 200));
    QVERIFY(!after.check.isChecked());
}

void TestSessionManager::clearForgetsEntriesAndMaybeTheFile()
{
    Widgets w;
    w.check.setChecked(true);
    SessionManager session(file);
    w.registerWith(session);
    // clear(false) forgets every entry but keeps the file name, so the save that follows has
    // nothing to write.
    session.clear(false);
    QVERIFY(session.entryKeys().isEmpty());
    QCOMPARE(session.file(), file);
    session.save();
    QVERIFY(QSettings(file, QSettings::IniFormat).allKeys().isEmpty());

    session.addButton(&w.check);
    // clear(true) also forgets the file name.
    session.clear(true);
    QVERIFY(session.file().isEmpty());
}

// With no file set, neither save nor load touches the disk or changes a widget.
void TestSessionManager::withoutFileNothingIsTouched()
{
    Widgets w;
    SessionManager session;
    w.registerWith(session);
    session.save();
    session.load();
    QVERIFY(!QFile::exists(file));
    QCOMPARE(w.tabs.currentIndex(), 0);
}

void TestSessionManager::damagedValuesAreIgnored_data()
{
    // Each row holds one file line and the widget values expected after load. Before load the test
    // sets tab 1, stack 2 and size 222x111, so a rejected value shows up as those numbers
    // unchanged.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("stack");
    QTest::addColumn<QSize>("windowSize");
    const QSize size(222, 111);
    // The first rows show that the file is read at all.
    QTest::newRow("button: true") << QByteArray("[button]\ncheckAutoConnectLast=true") << true << 1 << 2 << size;
    // 2 is the last valid index among the three tabs.
    QTest::newRow("tab: a page it has") << QByteArray("[tab]\ntabsRooms=2") << false << 2 << 2 << size;
    QTest::newRow("button: a word") << QByteArray("[button]\ncheckAutoConnectLast=yes") << false << 1 << 2 << size;
    QTest::newRow("button: a number other than 0 and 1")
        << QByteArray("[button]\ncheckAutoConnectLast=2") << false << 1 << 2 << size;
    QTest::newRow("button: empty") << QByteArray("[button]\ncheckAutoConnectLast=") << false << 1 << 2 << size;
    QTest::newRow("button: a list") << QByteArray("[button]\ncheckAutoConnectLast=true, true") << false << 1 << 2
                                    << size;
    QTest::newRow("button: a variant that does not decode")
        << QByteArray("[button]\ncheckAutoConnectLast=@Variant(\\0\\0\\0\\x7f\\xff\\xff)") << false << 1 << 2 << size;
    // 3 is one past the last tab, and 4 below is one past the last of the four stack pages.
    QTest::newRow("tab: past the last page") << QByteArray("[tab]\ntabsRooms=3") << false << 1 << 2 << size;
    QTest::newRow("tab: negative") << QByteArray("[tab]\ntabsRooms=-1") << false << 1 << 2 << size;
    QTest::newRow("tab: not a number") << QByteArray("[tab]\ntabsRooms=two") << false << 1 << 2 << size;
    QTest::newRow("tab: a fraction") << QByteArray("[tab]\ntabsRooms=1.5") << false << 1 << 2 << size;
    // The number does not fit an int and must not wrap to a valid index.
    QTest::newRow("tab: huge") << QByteArray("[tab]\ntabsRooms=99999999999999999999") << false << 1 << 2 << size;
    QTest::newRow("tab: a byte array") << QByteArray("[tab]\ntabsRooms=@ByteArray(0)") << false << 1 << 2 << size;
    QTest::newRow("stack: past the last page") << QByteArray("[stack]\nstackPumps=4") << false << 1 << 2 << size;
    // Truncated geometry data must be rejected as a whole rather than applied in part.
    QTest::newRow("window: garbage bytes")
        << QByteArray("[window]\nZVMainWindow=@ByteArray(\\x1\\xd9\\xd0\\xcb\\0\\x3)") << false << 1 << 2 << size;
    QTest::newRow("window: the first rectangles only")
        << QByteArray("[window]\nZVMainWindow=@ByteArray(\\x1\\xd9\\xd0\\xcb\\0\\x3\\0\\0"
                      "\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\x1\\0\\0\\0\\x1\\0)")
        << false << 1 << 2 << size;
    QTest::newRow("window: text") << QByteArray("[window]\nZVMainWindow=big") << false << 1 << 2 << size;
}

void TestSessionManager::damagedValuesAreIgnored()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, checked);
    QFETCH(int, tab);
    QFETCH(int, stack);
    QFETCH(QSize, windowSize);
    // A newline is appended so each row's last line is complete.
    QVERIFY(writeFile(file, line + "\n"));
    Widgets w;
    w.tabs.setCurrentIndex(1);
    w.stack.setCurrentIndex(2);
    w.window.resize(222, 111);
    SessionManager session(file);
    w.registerWith(session);
    session.load();
    QCOMPARE(w.check.isChecked(), checked);
    QCOMPARE(w.tabs.currentIndex(), tab);
    QCOMPARE(w.stack.currentIndex(), stack);
    QCOMPARE(w.window.size(), windowSize);
}

void TestSessionManager::garbageFileLoadsNothing()
{
    // 4096 bytes from a fixed formula, so the file is the same on every run.
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 7919) ^ (i >> 3)));
    QVERIFY(writeFile(file, garbage));
    Widgets w;
    SessionManager session(file);
    w.registerWith(session);
    session.load();
    // The widgets keep their defaults: unchecked and tab 0.
    QVERIFY(!w.check.isChecked());
    QCOMPARE(w.tabs.currentIndex(), 0);
}

QTEST_MAIN(TestSessionManager)
#include "tst_sessionmanager.moc"
