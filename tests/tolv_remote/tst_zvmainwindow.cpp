// The main window's pages, tray icon and menu, status texts, message boxes and download progress, driven
// through its slots and signals as the session controller and the update download drive them.
#include "ControlPeer.h"
#include "DialogAnswer.h"
#include "DisplayScale.h"
#include "KeyForm.h"
#include "PanelSettings.h"
#include "ServerRecord.h"
#include "ZVKButton.h"
#include "ZVKSlider.h"
#include "ZVKSwitch.h"
#include "ZVMainWindow.h"
#include "ZV_client_channel.h"
#include "ZV_wire.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <sys/stat.h>

namespace {

// What a message box showed, and how the test answers it.
struct SeenBox {
    QString title;
    QString text;
    // These defaults match no expectation in the tests, so a box that was never answered fails the
    // comparisons.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// These are the three ways a box can be dismissed. askForDownloadNewPackage expects false from
// both Escape and Close.
enum class Reply { Button, Escape, Close };

// The returned function records what the box showed before dismissing it, so the fields keep those
// values after the box is gone. It captures the pointer seen, so that SeenBox must outlive the
// answer.
std::function<void(QMessageBox*)> reply(SeenBox* seen, Reply how = Reply::Button,
                                        QMessageBox::StandardButton button = QMessageBox::Ok)
{
    return [=](QMessageBox* box) {
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        seen->format = box->textFormat();
        seen->buttons = box->standardButtons();
        // defaultButton() gives a push button, and standardButton maps it back to the enum, or to
        // NoButton when there is no default.
        seen->defaultButton = box->standardButton(box->defaultButton());
        switch (how) {
        case Reply::Button: box->button(button)->click(); break;
        case Reply::Escape: QTest::keyClick(box, Qt::Key_Escape); break;
        case Reply::Close: box->close(); break;
        }
    };
}

// Used in downloadPageShowsReceiveProgress to put the frame's total size, 4096, in front of its
// first 1024 bytes.
QByteArray uint32Bytes(uint32_t v)
{
    PIByteArray b;
    b << v;
    return b.toQByteArray();
}

// The file's permission bits; -1 when it is missing.
int fileMode(const QString& path)
{
    // The mask 07777 drops the file-type bits and keeps the permission, setuid, setgid and sticky
    // bits, so an owner-only file reads 0600.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

} // namespace

// Stands in for the desktop, which would open a downloaded package.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // URLs are kept in the order they were opened, so a test can compare the whole list.
    QList<QUrl> urls;
public slots:
    // initTestCase registers this slot by name for the "file" scheme. Opening a local file
    // therefore lands here rather than on the desktop.
    void open(const QUrl& url) { urls << url; }
};

// What the window keeps of a session and of the tray's clicks.
template <>
struct ZVTestAccess<ZVMainWindow> {
    static const PacketServerInfo& server(const ZVMainWindow& w) { return w.server; }
    static bool downloading(const ZVMainWindow& w) { return w.downloading; }
    static const QElapsedTimer& activationTimer(const ZVMainWindow& w) { return w.activationTimer; }
    // This forwards to the window's static decision, so the 500 ms boundary can be tested without
    // waiting.
    static bool trayClickHides(bool visible, qint64 msSinceActivation)
    {
        return ZVMainWindow::trayClickHides(visible, msSinceActivation);
    }
};

using Access = ZVTestAccess<ZVMainWindow>;

// Each test builds its own window. init clears the stored settings and caught URLs, and cleanup
// closes leftover dialogs and checks that no exit was requested.
class TestZVMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void constructedOnTheConnectPage();
    void trayMenuEntries();
    void trayMenuDownloadAndAbout();
    void trayMenuDisconnect();
    void trayMenuExit();
    void trayClickTiming_data();
    void trayClickTiming();
    void trayIgnoresAllButSingleClicks_data();
    void trayIgnoresAllButSingleClicks();
    void trayClickShowsOrHides();
    void statusTexts();
    void textStatusRunsPendingEvents();
    void keyRequestShowsTheKeyPage();
    void keyProbed_data();
    void keyProbed();
    void keyPageKeyIsForwarded();
    void syncVersionFailedDisconnects();
    void serverError_data();
    void serverError();
    void serverTextIsShownAsPlainText();
    void packageReports_data();
    void packageReports();
    void packageReadyForTheOperator_data();
    void packageReadyForTheOperator();
    void packageReadyForTheVersionCheck();
    void askForDownloadNewPackage_data();
    void askForDownloadNewPackage();
    void downloadPageShowsReceiveProgress();
    void disconnectedResetsAndRetries();
    void givenAddressIsRetried_data();
    void givenAddressIsRetried();
    void closingWithoutTrayEndsTheProgram();
    void packageUpdateEndedGoesBackToTheForm_data();
    void packageUpdateEndedGoesBackToTheForm();
    void settingsFileIsOwnerOnly_data();
    void settingsFileIsOwnerOnly();
    void iconSizesFollowTheFont();
    void showedAfterEveryShow();
    void scriptErrorWritesOneDebugLine();

private:
    static ZVKSwitch* broadcastSwitch(ZVMainWindow& w) { return w.findChild<ZVKSwitch*>("checkAutoConnectBroadcast"); }
    static ZVKSwitch* lastSwitch(ZVMainWindow& w) { return w.findChild<ZVKSwitch*>("checkAutoConnectLast"); }
    // The stack indices are fixed: 0 connect, 1 status, 2 download, 3 key form, 4 form, as
    // constructedOnTheConnectPage checks.
    static int page(ZVMainWindow& w) { return w.findChild<QStackedWidget*>("stackedWidget")->currentIndex(); }
    static QString statusText(ZVMainWindow& w) { return w.findChild<QLabel*>("labelStatus")->text(); }
    // Every place the status shows agrees; the common text.
    static QString shownStatus(ZVMainWindow& w);
    static QLineEdit* keyField(ZVMainWindow& w) { return w.findChild<QLineEdit*>("lineKey"); }
    static ZVKButton* commitButton(ZVMainWindow& w) { return w.findChild<ZVKButton*>("buttonCommit"); }
    // Finds a tray menu action by exact text, or returns null when none matches.
    static QAction* menuEntry(ZVMainWindow& w, const QString& text);

    // This is the native file behind the window's settings, used to check its permission bits.
    QString settingsPath;
    UrlCatcher desktop;
};

void TestZVMainWindow::initTestCase()
{
    nameAsThePanel();
    // The organisation and application pair is the same one the tests use to read back
    // last_connect_ip and last_servers.
    settingsPath = QSettings("ZVK", "TolvRemote").fileName();
    QVERIFY(settingsPath.startsWith(QDir::homePath())); // the test's own HOME
    // The handler is invoked by slot name, so open must stay a slot.
    QDesktopServices::setUrlHandler("file", &desktop, "open");
}

void TestZVMainWindow::init()
{
    // Each test starts from cleared panel settings and an empty list of opened URLs.
    clearPanelSettings();
    desktop.urls.clear();
}

void TestZVMainWindow::cleanup()
{
    // Closes any dialog a failing test left open, such as the About box. Otherwise a later search
    // for a visible dialog could find a stale one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(w))
            w->close();
    // Any exit request raised during a test fails it. syncVersionFailedDisconnects relies on this
    // check to show that the program goes on.
    QVERIFY(!exitRequested());
}

// Three places must agree: the connect page's label, the status page's label, and the tray
// tooltip. The tooltip is the same text behind its prefix, so "Idle" becomes "ZVK Tolv Remote:
// Idle". On any disagreement a marker string is returned, so the QCOMPARE fails visibly.
QString TestZVMainWindow::shownStatus(ZVMainWindow& w)
{
    const QString onConnectPage = w.findChild<QLabel*>("labelStatus_0")->text();
    if (onConnectPage != statusText(w) || w.trayIcon()->toolTip() != "ZVK Tolv Remote: " + onConnectPage)
        return "status texts disagree";
    return onConnectPage;
}

QAction* TestZVMainWindow::menuEntry(ZVMainWindow& w, const QString& text)
{
    for (QAction* a : w.trayIcon()->contextMenu()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

void TestZVMainWindow::constructedOnTheConnectPage()
{
    ZVMainWindow w;
    QCOMPARE(w.objectName(), QString("ZVMainWindow"));
    QCOMPARE(w.windowTitle(), QString("ZVK Tolv remote"));
    QVERIFY(w.styleSheet().contains("DejaVu Sans"));
    auto* pages = w.findChild<QStackedWidget*>("stackedWidget");
    QStringList pageNames;
    for (int i = 0; i < pages->count(); ++i)
        pageNames << pages->widget(i)->objectName();
    // The page order fixed here gives the indices that page() compares against throughout.
    QCOMPARE(pageNames, QStringList({"pageConnect", "pageStatus", "pageDownload", "pageKeyForm", "pageForm"}));
    QVERIFY(qobject_cast<KeyForm*>(pages->widget(3)));
    QCOMPARE(page(w), 0);

    QCOMPARE(w.findChild<QLabel*>("labelStatus_2")->text(), QString("Select server"));
    // The key page has labels of the same names.
    auto* connectPage = w.findChild<QWidget*>("pageConnect");
    QCOMPARE(connectPage->findChild<QLabel*>("label")->text(), QString("Autoconnect to visible server"));
    QCOMPARE(connectPage->findChild<QLabel*>("label_2")->text(), QString("Autoconnect to last server"));
    auto* address = w.findChild<ZVKButton*>("buttonCustomAddress");
    QCOMPARE(address->text(), QString("Specify address ..."));
    QVERIFY(!address->icon().isNull());
    QVERIFY(!broadcastSwitch(w)->isChecked());
    QVERIFY(!lastSwitch(w)->isChecked());
    auto* progress = w.findChild<ZVKSlider*>("sliderProgress");
    QVERIFY(progress->isReadOnly());
    QVERIFY(!progress->isMinMaxShown());
    QVERIFY(!progress->isDecIncShown());
    QCOMPARE(progress->title(), QString("Downloading: "));
    QVERIFY(w.findChild<QVBoxLayout*>("layoutForm"));

    // The status replaces the form's "Starting ..." at once; what a server sends is never markup.
    QCOMPARE(shownStatus(w), QString("Idle"));
    QCOMPARE(w.trayIcon()->toolTip(), QString("ZVK Tolv Remote: Idle"));
    // Both status labels are plain text, so a status containing markup is shown literally.
    QCOMPARE(w.findChild<QLabel*>("labelStatus")->textFormat(), Qt::PlainText);
    QCOMPARE(w.findChild<QLabel*>("labelStatus_0")->textFormat(), Qt::PlainText);
    QVERIFY(!w.trayIcon()->icon().isNull());
    QVERIFY(w.trayIcon()->isVisible());
}

void TestZVMainWindow::trayMenuEntries()
{
    ZVMainWindow w;
    QMenu* menu = w.trayIcon()->contextMenu();
    QVERIFY(menu);
    QStringList entries;
    for (QAction* a : menu->actions()) {
        // Separators are recorded as "--", so the comparison below also checks where they fall.
        entries << (a->isSeparator() ? QString("--") : a->text());
        // Every real entry carries an icon and none has a keyboard shortcut.
        QVERIFY(a->isSeparator() || !a->icon().isNull());
        QVERIFY(a->shortcut().isEmpty());
    }
    QCOMPARE(entries, QStringList({"Disconnect", "Download package", "--", "About ...", "--", "Exit"}));
}

void TestZVMainWindow::trayMenuDownloadAndAbout()
{
    ZVMainWindow w;
    QSignalSpy downloads(&w, &ZVMainWindow::downloadPackageRequest);
    QSignalSpy hides(&w, &ZVMainWindow::hideMenuRequest);
    QSignalSpy disconnects(&w, &ZVMainWindow::disconnectRequest);
    // A single trigger emits both the download request and the request to hide the menu.
    menuEntry(w, "Download package")->trigger();
    QCOMPARE(downloads.count(), 1);
    QCOMPARE(hides.count(), 1);

    menuEntry(w, "About ...")->trigger();
    QCOMPARE(hides.count(), 2);
    QDialog* about = nullptr;
    // Scans the top-level widgets for a visible dialog. If there are several, the last one found
    // wins.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(top) && top->isVisible())
            about = static_cast<QDialog*>(top);
    QVERIFY(about);
    QVERIFY(about->windowTitle().startsWith("About"));
    // The box is closed here so that cleanup has nothing left to close.
    about->close();
    QCOMPARE(downloads.count(), 1);
    QCOMPARE(disconnects.count(), 0);
}

void TestZVMainWindow::trayMenuDisconnect()
{
    ZVMainWindow w;
    broadcastSwitch(w)->setChecked(true);
    lastSwitch(w)->setChecked(true);
    QStringList order;
    // The check runs inside the handler, which tests the switch states at the very moment the
    // signal is emitted, not afterwards.
    connect(&w, &ZVMainWindow::disconnectRequest, [&] {
        order << "disconnect";
        // The switches are off before the controller hears of it, so nothing reconnects on its own.
        QVERIFY(!broadcastSwitch(w)->isChecked() && !lastSwitch(w)->isChecked());
    });
    connect(&w, &ZVMainWindow::hideMenuRequest, [&] { order << "hide menu"; });
    QSignalSpy connects(&w, &ZVMainWindow::connectRequest);
    menuEntry(w, "Disconnect")->trigger();
    // The disconnect request is emitted before the hide-menu request.
    QCOMPARE(order, QStringList({"disconnect", "hide menu"}));
    QVERIFY(!broadcastSwitch(w)->isChecked());
    QVERIFY(!lastSwitch(w)->isChecked());
    QCOMPARE(connects.count(), 0);
}

void TestZVMainWindow::trayMenuExit()
{
    ZVMainWindow w;
    QSignalSpy exits(&w, &ZVMainWindow::exited);
    // Exit must end the program with code 0 and emit exited exactly once.
    QCOMPARE(exitCodeOf([&] { menuEntry(w, "Exit")->trigger(); }), 0);
    QCOMPARE(exits.count(), 1);
}

void TestZVMainWindow::trayClickTiming_data()
{
    QTest::addColumn<bool>("visible");
    QTest::addColumn<qint64>("msSinceActivation");
    QTest::addColumn<bool>("hides");
    // A click hides the window only while it is visible and 0 <= ms < 500. So 499 hides and 500
    // does not. -1 stands for a timer that never started, and it does not hide.
    QTest::newRow("visible, 499 ms after an activation change") << true << qint64(499) << true;
    QTest::newRow("visible, 500 ms after") << true << qint64(500) << false;
    QTest::newRow("visible, just activated") << true << qint64(0) << true;
    QTest::newRow("visible, never activated") << true << qint64(-1) << false;
    QTest::newRow("hidden, just activated") << false << qint64(0) << false;
    QTest::newRow("hidden, long ago") << false << qint64(60000) << false;
}

void TestZVMainWindow::trayClickTiming()
{
    QFETCH(bool, visible);
    QFETCH(qint64, msSinceActivation);
    QFETCH(bool, hides);
    QCOMPARE(Access::trayClickHides(visible, msSinceActivation), hides);
}

void TestZVMainWindow::trayIgnoresAllButSingleClicks_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("visible");
    QTest::newRow("double click, hidden") << int(QSystemTrayIcon::DoubleClick) << false;
    QTest::newRow("double click, just activated") << int(QSystemTrayIcon::DoubleClick) << true;
    QTest::newRow("context menu, hidden") << int(QSystemTrayIcon::Context) << false;
    QTest::newRow("context menu, just activated") << int(QSystemTrayIcon::Context) << true;
    QTest::newRow("middle click, hidden") << int(QSystemTrayIcon::MiddleClick) << false;
    QTest::newRow("middle click, just activated") << int(QSystemTrayIcon::MiddleClick) << true;
}

void TestZVMainWindow::trayIgnoresAllButSingleClicks()
{
    QFETCH(int, reason);
    QFETCH(bool, visible);
    ZVMainWindow w;
    // A shown window is also given an activation change, so a single click now would hide it.
    // These other reasons must still leave it visible.
    if (visible) {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QEvent activation(QEvent::ActivationChange);
        QApplication::sendEvent(&w, &activation);
    }
    // Emitting activated directly drives the slot without a real system tray.
    emit w.trayIcon()->activated(QSystemTrayIcon::ActivationReason(reason));
    QCOMPARE(w.isVisible(), visible);
}

void TestZVMainWindow::trayClickShowsOrHides()
{
    ZVMainWindow w;
    // A hidden window is shown by the first click.
    emit w.trayIcon()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(w.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // The click that activated the window (or an activation a moment ago) hides it.
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(&w, &activation);
    emit w.trayIcon()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(!w.isVisible());

    // A hidden window is shown whatever the time.
    QApplication::sendEvent(&w, &activation);
    emit w.trayIcon()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(w.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // Long after the last activation change a click raises the window instead. The platform's own
    // activation of the shown window may still come in while waiting; it restarts the wait.
    QApplication::sendEvent(&w, &activation);
    // QTRY is used because a platform activation can restart the timer while waiting. The 10 s
    // timeout leaves room for that.
    QTRY_VERIFY_WITH_TIMEOUT(Access::activationTimer(w).elapsed() >= 500, 10000);
    emit w.trayIcon()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(w.isVisible());
    // The window stays shown and un-minimised: it is raised, not hidden.
    QVERIFY(!w.isMinimized());
}

void TestZVMainWindow::statusTexts()
{
    ZVMainWindow w;
    // While connecting, the window stays on the connect page.
    w.connecting("10.0.0.5");
    QCOMPARE(shownStatus(w), QString("Connecting to 10.0.0.5 ..."));
    QCOMPARE(page(w), 0);

    // connected switches to the status page, keeps the server record, and stores its address as
    // last_connect_ip.
    w.connected(serverRecord("Hall", "10.0.0.5"));
    QCOMPARE(page(w), 1);
    QCOMPARE(shownStatus(w), QString("Check key ..."));
    QCOMPARE(Access::server(w).description.toQString(), QString("Hall"));
    QCOMPARE(QSettings("ZVK", "TolvRemote").value("last_connect_ip").toString(), QString("10.0.0.5"));

    w.fetching();
    QCOMPARE(shownStatus(w), QString("Fetching interface ..."));
    // textStatus shows the given text as is.
    w.textStatus("Get UI ...");
    QCOMPARE(shownStatus(w), QString("Get UI ..."));
    QCOMPARE(page(w), 1);

    // Neither does anything.
    w.packageUpdating();
    w.connectedGraphics();
    QCOMPARE(shownStatus(w), QString("Get UI ..."));
    QCOMPARE(page(w), 1);
}

void TestZVMainWindow::textStatusRunsPendingEvents()
{
    ZVMainWindow w;
    QStringList order;
    // The zero-delay timer is queued before textStatus runs. It runs first only because textStatus
    // processes pending events; otherwise the order would be "returned", "queued work".
    QTimer::singleShot(0, &w, [&] { order << "queued work"; });
    w.textStatus("Restore UI ...");
    order << "returned";
    QCOMPARE(order, QStringList({"queued work", "returned"}));
}

void TestZVMainWindow::keyRequestShowsTheKeyPage()
{
    ZVMainWindow w;
    // The window is shown because the focus check needs it exposed.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.connected(serverRecord("Boiler room", "10.0.0.7"));
    w.keyRequest(serverRecord("Boiler room", "10.0.0.7"));
    QCOMPARE(page(w), 3);
    QCOMPARE(w.findChild<QLabel*>("labelServerName")->text(), QString("Boiler room"));
    // After keyRequest the key field holds the focus, ready for typing.
    QCOMPARE(w.focusWidget(), keyField(w));
}

void TestZVMainWindow::keyProbed_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("pageAfter");
    // A refused key keeps the key page (3), and an accepted one goes to the status page (1).
    QTest::newRow("refused: the key page stays") << false << 3;
    QTest::newRow("accepted: the status page") << true << 1;
}

void TestZVMainWindow::keyProbed()
{
    QFETCH(bool, accepted);
    QFETCH(int, pageAfter);
    ZVMainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A flash soon after the verdict, fading back slowly enough to be seen.
    commitButton(w)->setBlinkDelay(10);
    commitButton(w)->setAnimationDuration(20000);
    w.keyRequest(serverRecord("Hall", "10.0.0.5"));
    QTest::keyClicks(keyField(w), "wrong or right");

    // The typed key is cleared whatever the verdict.
    w.keyProbed(accepted);
    QCOMPARE(page(w), pageAfter);
    QVERIFY(keyField(w)->text().isEmpty());
    // A tolerance of 40 on red and green allows for the blink still being under way. The 20 s fade
    // keeps the colour near the flash long enough for QTRY to see it.
    const QColor flash = accepted ? commitButton(w)->yesColor() : commitButton(w)->noColor();
    QTRY_VERIFY(qAbs(commitButton(w)->currentColor().red() - flash.red()) < 40
                && qAbs(commitButton(w)->currentColor().green() - flash.green()) < 40);
}

void TestZVMainWindow::keyPageKeyIsForwarded()
{
    ZVMainWindow w;
    QSignalSpy probes(&w, &ZVMainWindow::keyProbe);
    w.keyRequest(serverRecord("Hall", "10.0.0.5"));
    QTest::keyClicks(keyField(w), "open sesame");
    // The commit click emits keyProbe once, carrying the text exactly as typed.
    commitButton(w)->click();
    QCOMPARE(probes.count(), 1);
    QCOMPARE(probes.at(0).at(0).toString(), QString("open sesame"));
}

void TestZVMainWindow::syncVersionFailedDisconnects()
{
    ZVMainWindow w;
    broadcastSwitch(w)->setChecked(true);
    lastSwitch(w)->setChecked(true);
    QSignalSpy disconnects(&w, &ZVMainWindow::disconnectRequest);
    SeenBox seen;
    DialogAnswer<QMessageBox> answer(reply(&seen));
    // The argument is the server's number, shown after "!=" in the text.
    w.syncVersionFailed(2);
    QVERIFY(answer.answered());
    QCOMPARE(seen.title, QString("ZVK Remote tolv"));
    QCOMPARE(seen.text, QString("Mismatch version!\nMy 3 != 2 server!"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // There is one disconnect request, and both autoconnect switches are off, so nothing
    // reconnects on its own.
    QCOMPARE(disconnects.count(), 1);
    QVERIFY(!broadcastSwitch(w)->isChecked());
    QVERIFY(!lastSwitch(w)->isChecked());
    // cleanup() checks that the program goes on.
}

void TestZVMainWindow::serverError_data()
{
    QTest::addColumn<int>("arguments");
    QTest::addColumn<bool>("critical");
    // The third row calls the slot by name with one argument. This reaches the default-argument
    // form moc generates, which must count as critical.
    QTest::newRow("critical") << 2 << true;
    QTest::newRow("not critical") << 2 << false;
    QTest::newRow("message only: critical") << 1 << true;
}

void TestZVMainWindow::serverError()
{
    QFETCH(int, arguments);
    QFETCH(bool, critical);
    ZVMainWindow w;
    SeenBox seen;
    DialogAnswer<QMessageBox> answer(reply(&seen));
    const auto call = [&] {
        if (arguments == 1)
            QMetaObject::invokeMethod(&w, "serverError", Q_ARG(QString, "Too old server (\"\")!"));
        else
            w.serverError("Too old server (\"\")!", critical);
    };
    // A critical error ends the program with code 0 after the box. A non-critical one returns
    // normally.
    if (critical) {
        QCOMPARE(exitCodeOf(call), 0);
    } else {
        call();
    }
    QVERIFY(answer.answered());
    QCOMPARE(seen.title, QString("ZVK Remote tolv"));
    QCOMPARE(seen.text, QString("Too old server (\"\")!"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestZVMainWindow::serverTextIsShownAsPlainText()
{
    ZVMainWindow w;
    SeenBox seen;
    DialogAnswer<QMessageBox> answer(reply(&seen));
    w.serverError("<img src=\"/etc/passwd\"><b>Server</b> says", false);
    // The server's text is set as plain text, so tags in it are shown, not rendered.
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.text, QString("<img src=\"/etc/passwd\"><b>Server</b> says"));
}

void TestZVMainWindow::packageReports_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<bool>("endsProgram");
    QTest::addColumn<QString>("text");
    // Only the operator's own request leaves the program running. The version check's report and
    // "package exists" both end it.
    QTest::newRow("no package, the operator asked")
        << "noPackageForced" << false << "No package on server!\nCall to administrator";
    QTest::newRow("no package, the version check asked")
        << "noPackage" << true << "No package on server!\nCall to administrator";
    QTest::newRow("package exists") << "exists" << true << "Please, install new package";
}

void TestZVMainWindow::packageReports()
{
    QFETCH(QString, slot);
    QFETCH(bool, endsProgram);
    QFETCH(QString, text);
    ZVMainWindow w;
    SeenBox seen;
    DialogAnswer<QMessageBox> answer(reply(&seen));
    const auto call = [&] {
        if (slot == "noPackageForced")
            w.packageNoSuchOnServer(true);
        else if (slot == "noPackage")
            w.packageNoSuchOnServer(false);
        else
            w.packageExists("/home/op/Downloads/ZVK/packages/Tolv_remote/tolv.deb");
    };
    if (endsProgram)
        QCOMPARE(exitCodeOf(call), 0);
    else
        call();
    QCOMPARE(seen.text, text);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    // None of these reports opens anything on the desktop.
    QVERIFY(desktop.urls.isEmpty());
}

void TestZVMainWindow::packageReadyForTheOperator_data()
{
    QTest::addColumn<bool>("formPlaced");
    QTest::addColumn<int>("pageAfter");
    QTest::newRow("no form: the page stays") << false << 1;
    QTest::newRow("a form: back to it") << true << 4;
}

void TestZVMainWindow::packageReadyForTheOperator()
{
    QFETCH(bool, formPlaced);
    QFETCH(int, pageAfter);
    ZVMainWindow w;
    // A minimal form is placed, so that there is a form page to return to.
    if (formPlaced)
        w.receivedUI("<ui version=\"4.0\"><widget class=\"QWidget\" name=\"Form\"/></ui>");
    // Starting and finishing the download leaves the status page (1), which is where the "no form"
    // row stays.
    w.packageDownloadStarted();
    w.packageDownloadFinished();
    SeenBox seen;
    DialogAnswer<QMessageBox> answer(reply(&seen));
    // With the operator flag set, the box is informational and nothing is opened on the desktop.
    w.packageReady("/home/op/Downloads/ZVK/packages/Tolv_remote/tolv.deb", true);
    QCOMPARE(seen.text, QString("New package downloaded to\n\"/home/op/Downloads/ZVK/packages/Tolv_remote/tolv.deb\""));
    QCOMPARE(seen.icon, QMessageBox::Information);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(page(w), pageAfter);
    QVERIFY(desktop.urls.isEmpty());
}

void TestZVMainWindow::packageReadyForTheVersionCheck()
{
    ZVMainWindow w;
    SeenBox seen;
    DialogAnswer<QMessageBox> answer(reply(&seen));
    // The space in the path checks that the opened URL is built from the local path, not from the
    // raw text.
    const QString path = "/home/op/Downloads/ZVK/packages/Tolv_remote/tolv 0.5.deb";
    QCOMPARE(exitCodeOf([&] {
                 w.packageReady(path, false);
                 // The desktop is asked only after the operator has read the box.
                 QVERIFY(answer.answered());
             }),
             0);
    QCOMPARE(seen.text, "New package downloaded to\n\"" + path + "\"\nPlease, install new package");
    // Exactly one URL is opened: the local file, built with fromLocalFile.
    QCOMPARE(desktop.urls, QList<QUrl>({QUrl::fromLocalFile(path)}));
}

void TestZVMainWindow::askForDownloadNewPackage_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("result");
    // Only Yes gives true. Cancel, Escape and closing the box all give false. The button column is
    // unused for Escape and Close.
    QTest::newRow("Yes") << int(Reply::Button) << int(QMessageBox::Yes) << true;
    QTest::newRow("Cancel") << int(Reply::Button) << int(QMessageBox::Cancel) << false;
    QTest::newRow("Escape") << int(Reply::Escape) << 0 << false;
    QTest::newRow("closed") << int(Reply::Close) << 0 << false;
}

void TestZVMainWindow::askForDownloadNewPackage()
{
    QFETCH(int, how);
    QFETCH(int, button);
    QFETCH(bool, result);
    ZVMainWindow w;
    SeenBox seen;
    DialogAnswer<QMessageBox> answer(reply(&seen, Reply(how), QMessageBox::StandardButton(button)));
    QCOMPARE(w.askForDownloadNewPackage(), result);
    QCOMPARE(seen.title, QString("ZVK Remote tolv"));
    QCOMPARE(seen.text, QString("New package available, download from server?"));
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::Cancel);
    // Cancel is the default button, so Enter declines the download.
    QCOMPARE(seen.defaultButton, QMessageBox::Cancel);
}

void TestZVMainWindow::downloadPageShowsReceiveProgress()
{
    ControlPeer peer;
    QVERIFY(peer.start());
    ZVClientChannel channel(true);
    channel.setID(0x77);
    channel.tcpConnect(PIEthernet::Address("127.0.0.1", ZVWire::sessionPort));
    // Both ends must be ready before frames are sent: the TCP link and the peer's accepted
    // session.
    QTRY_VERIFY_WITH_TIMEOUT(channel.tcpConnection().isConnected(), 10000);
    QVERIFY(peer.waitForSessions(1, 10000));

    ZVMainWindow w;
    auto* progress = w.findChild<ZVKSlider*>("sliderProgress");
    // The window polls the receive progress of this channel's frame layer while a download runs.
    w.setChannel(&channel);
    w.packageDownloadStarted();
    // Starting a download switches to the download page (2).
    QCOMPARE(page(w), 2);
    // Nothing is being received yet: the caption stays.
    QTest::qWait(450);
    QCOMPARE(progress->title(), QString("Downloading: "));

    // A package frame of 4 KiB, arriving in parts.
    const QByteArray part(1024, '\x5a');
    // The 4-byte size 4096 is followed by 1024 bytes of data, so the caption reads 1.0 KiB of 4.0
    // KiB. The slider's maximum is the frame size, and its value is the bytes received.
    peer.session(0)->sendRaw(PIByteArray::fromQByteArray(uint32Bytes(4096) + part));
    QTRY_COMPARE_WITH_TIMEOUT(progress->title(), QString("Downloading: 1.0 KiB / 4.0 KiB"), 10000);
    QCOMPARE(progress->maximum(), 4096.0);
    QCOMPARE(progress->value(), 1024.0);
    peer.session(0)->sendRaw(PIByteArray::fromQByteArray(part));
    QTRY_COMPARE_WITH_TIMEOUT(progress->title(), QString("Downloading: 2.0 KiB / 4.0 KiB"), 10000);
    QCOMPARE(progress->value(), 2048.0);

    // Once the download is over the poll shows nothing new.
    w.packageDownloadFinished();
    // Finishing the download returns to the status page.
    QCOMPARE(page(w), 1);
    peer.session(0)->sendRaw(PIByteArray::fromQByteArray(part));
    // The channel has now received 3072 bytes, but the caption keeps the last value shown during
    // the download.
    QTRY_COMPARE_WITH_TIMEOUT(channel.frameLayer().progressReceive().received, 3072LL, 10000);
    QTest::qWait(450);
    QCOMPARE(progress->title(), QString("Downloading: 2.0 KiB / 4.0 KiB"));

    // Without a channel there is nothing to read.
    w.setChannel(nullptr);
    w.packageDownloadStarted();
    QTest::qWait(450);
    QCOMPARE(progress->title(), QString("Downloading: 2.0 KiB / 4.0 KiB"));
    w.packageDownloadFinished();
}

void TestZVMainWindow::disconnectedResetsAndRetries()
{
    QSettings("ZVK", "TolvRemote").setValue("last_connect_ip", "10.0.0.9");
    ZVMainWindow w;
    lastSwitch(w)->setChecked(true);
    w.connected(serverRecord("Hall", "10.0.0.5"));
    w.packageDownloadStarted();
    QSignalSpy connects(&w, &ZVMainWindow::connectRequest);

    w.disconnected();
    QCOMPARE(page(w), 0);
    QCOMPARE(shownStatus(w), QString("Idle"));
    // The kept server record is reset: it is invalid and has no address.
    QVERIFY(!Access::server(w).isValid());
    QVERIFY(Access::server(w).address.isEmpty());
    QVERIFY(!Access::downloading(w));
    // The last server "10.0.0.5" was stored by connected and is tried again half a second later.
    QTest::qWait(250);
    // At 250 ms no retry has happened yet, which shows it waits rather than firing at once.
    QCOMPARE(connects.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(connects.count(), 1, 5000);
    QCOMPARE(connects.at(0), QList<QVariant>({"10.0.0.5", true}));

    // With the switch off the retry does nothing.
    lastSwitch(w)->setChecked(false);
    w.disconnected();
    QTest::qWait(900);
    // 900 ms is past the half-second retry delay, so no second request came.
    QCOMPARE(connects.count(), 1);
}

void TestZVMainWindow::givenAddressIsRetried_data()
{
    QTest::addColumn<QString>("operatorDoes");
    QTest::addColumn<bool>("retried");
    QTest::newRow("nothing: the address is tried again") << "" << true;
    QTest::newRow("Disconnect from the tray") << "disconnect" << false;
    QTest::newRow("another server from the list") << "list" << false;
    QTest::newRow("another address typed") << "typed" << false;
}

// A panel started with an address before its server was up never connected: the given address is tried
// again after every lost or failed connection, with both switches off and nothing stored, until the
// operator disconnects or chooses another server.
void TestZVMainWindow::givenAddressIsRetried()
{
    QFETCH(QString, operatorDoes);
    QFETCH(bool, retried);
    ZVMainWindow w;
    QSignalSpy connects(&w, &ZVMainWindow::connectRequest);
    // The given address is tried at once, passing true. Later retries pass false.
    w.connectToGivenAddress("10.0.0.3");
    QCOMPARE(connects.count(), 1);
    QCOMPARE(connects.at(0), QList<QVariant>({"10.0.0.3", true}));
    // Two failed attempts in a row, each retried half a second later without dropping one under way.
    for (int attempt = 2; attempt <= 3; ++attempt) {
        w.disconnected();
        QTest::qWait(250);
        QCOMPARE(connects.count(), attempt - 1);
        QTRY_COMPARE_WITH_TIMEOUT(connects.count(), attempt, 5000);
        QCOMPARE(connects.last(), QList<QVariant>({"10.0.0.3", false}));
    }

    if (operatorDoes == "disconnect") {
        menuEntry(w, "Disconnect")->trigger();
    } else if (operatorDoes == "list") {
        w.serverDetected(serverRecord("Hall", "10.0.0.5"));
        auto* list = w.findChild<QListWidget*>("listLastServers");
        // A double click on the first entry, the server just detected, counts as choosing another
        // server.
        emit list->itemDoubleClicked(list->item(0));
    } else if (operatorDoes == "typed") {
        // Typing another address also ends the retries of the given one.
        w.addressEntered("10.0.0.7");
    }
    // The count is taken after the operator's action, which may itself have sent a request.
    const int before = connects.count();
    w.disconnected();
    if (retried) {
        QTRY_COMPARE_WITH_TIMEOUT(connects.count(), before + 1, 5000);
        QCOMPARE(connects.last(), QList<QVariant>({"10.0.0.3", false}));
    } else {
        QTest::qWait(900); // past the half second of a retry
        QCOMPARE(connects.count(), before);
    }
}

// Where no system tray exists, a closed window could never be shown again: closing it ends the program as
// "Exit" does.
void TestZVMainWindow::closingWithoutTrayEndsTheProgram()
{
    // With a tray, closing only hides the window, so this case cannot be tested here.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        QSKIP("this desktop has a system tray");
    ZVMainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy exits(&w, &ZVMainWindow::exited);
    // Closing must end the program with code 0 and emit exited once, as Exit does.
    QCOMPARE(exitCodeOf([&] { w.close(); }), 0);
    QCOMPARE(exits.count(), 1);
}

void TestZVMainWindow::packageUpdateEndedGoesBackToTheForm_data()
{
    QTest::addColumn<bool>("formPlaced");
    QTest::addColumn<int>("pageAfter");
    QTest::newRow("no form: the page stays") << false << 1;
    QTest::newRow("a form: back to it") << true << 4;
}

void TestZVMainWindow::packageUpdateEndedGoesBackToTheForm()
{
    QFETCH(bool, formPlaced);
    QFETCH(int, pageAfter);
    ZVMainWindow w;
    if (formPlaced)
        w.receivedUI("<ui version=\"4.0\"><widget class=\"QWidget\" name=\"Form\"/></ui>");
    w.packageDownloadStarted();
    // After the download finishes, the window is on the status page (1) either way.
    w.packageDownloadFinished();
    QCOMPARE(page(w), 1);
    // Only when a form was placed does the end of the update go back to the form page (4).
    w.packageUpdateEnded();
    QCOMPARE(page(w), pageAfter);
}

void TestZVMainWindow::settingsFileIsOwnerOnly_data()
{
    QTest::addColumn<bool>("existed");
    QTest::addColumn<int>("mode");
    // The mode column is unused when the file is absent.
    QTest::newRow("absent") << false << 0;
    QTest::newRow("existed readable by all") << true << 0644;
    QTest::newRow("existed writable by all") << true << 0666;
    QTest::newRow("existed owner-only") << true << 0600;
}

void TestZVMainWindow::settingsFileIsOwnerOnly()
{
    QFETCH(bool, existed);
    QFETCH(int, mode);
    // The file is created with a crypt section and the given mode before any window exists.
    if (existed) {
        QDir().mkpath(QFileInfo(settingsPath).absolutePath());
        QFile f(settingsPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[crypt]\nsession=kept phrase\n");
        f.close();
        QCOMPARE(::chmod(QFile::encodeName(settingsPath).constData(), mode_t(mode)), 0);
    }
    {
        ZVMainWindow w;
        // Constructing the window alone makes the file owner-only, whatever its earlier mode or
        // absence.
        QCOMPARE(fileMode(settingsPath), 0600);
        // The window writes and Qt rewrites the file; the rights stay.
        w.connected(serverRecord("Hall", "10.0.0.5"));
        w.serverDetected(serverRecord("Hall", "10.0.0.5"));
    }
    // The mode still holds after the window is destroyed and its settings are written out.
    QCOMPARE(fileMode(settingsPath), 0600);
    QSettings settings("ZVK", "TolvRemote");
    QCOMPARE(settings.value("last_connect_ip").toString(), QString("10.0.0.5"));
    QVERIFY(!settings.value("last_servers").toByteArray().isEmpty());
    if (existed)
        QCOMPARE(settings.value("crypt/session").toString(), QString("kept phrase"));
}

void TestZVMainWindow::iconSizesFollowTheFont()
{
    ZVMainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* address = w.findChild<ZVKButton*>("buttonCustomAddress");
    // Both buttons follow the same preferred size for factor 2.0, taken from the window's font.
    QCOMPARE(address->iconSize(), preferredIconSize(2.0, &w));
    QCOMPARE(commitButton(w)->iconSize(), preferredIconSize(2.0, &w));
    const QSize before = address->iconSize();

    w.setStyleSheet("font: 24pt \"DejaVu Sans\";");
    // QTRY is used because the new size may only be applied once the style change's events have
    // been processed.
    QTRY_COMPARE(address->iconSize(), preferredIconSize(2.0, &w));
    // A 24pt font must give a taller icon than the default font did.
    QVERIFY(address->iconSize().height() > before.height());
    QCOMPARE(commitButton(w)->iconSize(), address->iconSize());
}

void TestZVMainWindow::showedAfterEveryShow()
{
    ZVMainWindow w;
    QSignalSpy showed(&w, &ZVMainWindow::showed);
    w.show();
    QCOMPARE(showed.count(), 1);
    w.hide();
    // showed is emitted on every show, including after a hide, not only on the first one.
    w.show();
    QCOMPARE(showed.count(), 2);
}

void TestZVMainWindow::scriptErrorWritesOneDebugLine()
{
    ZVMainWindow w;
    // The test fails unless this exact debug line is produced, and the line is kept out of the
    // test output.
    QTest::ignoreMessage(QtDebugMsg, "Script exception, line 12 : \"undefined is not a function\"");
    w.scriptError(12, "undefined is not a function");
}

QTEST_MAIN(TestZVMainWindow)
#include "tst_zvmainwindow.moc"
