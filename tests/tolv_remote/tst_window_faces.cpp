// Renders the main window's pages and the dialogs it opens (message boxes, the address dialog, About) as
// the operator sees them on a touch panel and checks that they can be used with a finger and that no text
// is cut. With ZV_SHOT_DIR set, each page and dialog is also written there as a PNG, named after the page,
// the window size and the display scale, for a person to look at (before the checks, so that a failing
// page can be seen too).
#include "DialogAnswer.h"
#include "PanelSettings.h"
#include "ServerRecord.h"
#include "ShotFile.h"
#include "ShownWidget.h"
#include "ZVKButton.h"
#include "ZVKSlider.h"
#include "ZVKSwitch.h"
#include "ZVMainWindow.h"
#include "ZV_base.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QtTest>

namespace {

// Smallest side in logical pixels that a finger hits reliably (about 7 mm on a 96 dpi panel).
constexpr int touchSide = 36;

} // namespace

class TestWindowFaces : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pages_data();
    void pages();
    void trayMenu();
    void dialogs_data();
    void dialogs();

private:
    // Every label, button and field of the page shows its whole text and lies inside the page.
    static void checkNothingClipped(QWidget* page);
    // A dialog fits a 7 inch panel, in the window's type, with nothing cut and every control hittable.
    static void checkDialog(QDialog* d, const ZVMainWindow& window, const QString& name);
};

void TestWindowFaces::initTestCase()
{
    nameAsThePanel();
    QSettings("ZVK", "TolvRemote").clear();
}

void TestWindowFaces::checkNothingClipped(QWidget* page)
{
    const QRect pageRect = page->rect();
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != page->window())
            continue;
        const QRect inPage(w->mapTo(page, QPoint(0, 0)), w->size());
        QVERIFY2(pageRect.contains(inPage), qPrintable(w->objectName() + " lies outside its page"));
        // A wrapping label and a field that scrolls its text need only their minimum.
        const bool wraps =
            (qobject_cast<QLabel*>(w) && static_cast<QLabel*>(w)->wordWrap()) || qobject_cast<QLineEdit*>(w);
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w))
            continue;
        const QSize needed = wraps ? w->minimumSizeHint() : w->sizeHint();
        QVERIFY2(w->width() >= needed.width() && w->height() >= needed.height(),
                 qPrintable(QString("%1 is cut: %2x%3 of %4x%5")
                                .arg(w->objectName())
                                .arg(w->width())
                                .arg(w->height())
                                .arg(needed.width())
                                .arg(needed.height())));
    }
}

void TestWindowFaces::pages_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("7 inch panel, 800x480") << QSize(800, 480);
    QTest::newRow("the form's own size, 476x421") << QSize(476, 421);
    QTest::newRow("10 inch panel, 1280x800") << QSize(1280, 800);
}

void TestWindowFaces::pages()
{
    QFETCH(QSize, size);
    const QString sizeName = QString("%1x%2").arg(size.width()).arg(size.height());
    ZVMainWindow w;
    QVERIFY(shownAt(w, size));
    auto* pages = w.findChild<QStackedWidget*>("stackedWidget");

    // Server choice with a few servers found, one of them selected.
    w.serverDetected(serverRecord("Boiler house", "192.168.10.21"));
    w.serverDetected(serverRecord("Hall A, stage lights", "192.168.10.7"));
    w.serverDetected(serverRecord("Greenhouse", "192.168.10.34"));
    auto* list = w.findChild<QListWidget*>("listLastServers");
    list->setCurrentRow(1);
    w.findChild<ZVKSwitch*>("checkAutoConnectLast")->setChecked(true);
    w.connecting("192.168.10.7");
    QTest::qWait(300); // the switch's slide
    QCOMPARE(pages->currentIndex(), 0);
    saveShot(w.grab(), "connect_" + sizeName);
    checkNothingClipped(pages->currentWidget());
    QVERIFY(list->visualItemRect(list->item(0)).height() >= touchSide);
    QVERIFY(w.findChild<ZVKButton*>("buttonCustomAddress")->height() >= touchSide);
    for (const char* name : {"checkAutoConnectBroadcast", "checkAutoConnectLast"})
        QVERIFY2(w.findChild<ZVKSwitch*>(name)->height() >= touchSide, name);

    w.connected(serverRecord("Hall A, stage lights", "192.168.10.7"));
    w.fetching();
    QCOMPARE(pages->currentIndex(), 1);
    saveShot(w.grab(), "status_" + sizeName);
    checkNothingClipped(pages->currentWidget());

    w.keyRequest(serverRecord("Hall A, stage lights", "192.168.10.7"));
    QTest::keyClicks(w.findChild<QLineEdit*>("lineKey"), "secret");
    QCOMPARE(pages->currentIndex(), 3);
    saveShot(w.grab(), "key_" + sizeName);
    checkNothingClipped(pages->currentWidget());
    QVERIFY(w.findChild<QLineEdit*>("lineKey")->height() >= touchSide);
    QVERIFY(w.findChild<ZVKButton*>("buttonCommit")->height() >= touchSide);

    // The download page as the progress poll leaves it half way through a package.
    w.packageDownloadStarted();
    auto* progress = w.findChild<ZVKSlider*>("sliderProgress");
    progress->setMaximum(4194304.0);
    progress->setValue(1572864.0);
    progress->setTitle("Downloading: 1.5 MiB / 4.0 MiB");
    QCOMPARE(pages->currentIndex(), 2);
    saveShot(w.grab(), "download_" + sizeName);
    checkNothingClipped(pages->currentWidget());
    w.packageDownloadFinished();
}

void TestWindowFaces::trayMenu()
{
    ZVMainWindow w;
    QMenu* menu = w.trayIcon()->contextMenu();
    menu->popup(QPoint(100, 100));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    saveShot(menu->grab(), "tray_menu");
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            QVERIFY2(menu->actionGeometry(a).height() >= touchSide, qPrintable(a->text()));
    menu->hide();
}

void TestWindowFaces::dialogs_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("a critical box") << "critical";
    QTest::newRow("a question") << "question";
    QTest::newRow("a package downloaded to a long path") << "information";
    QTest::newRow("a server's word of 5000 letters") << "longWord";
    QTest::newRow("the address dialog") << "address";
    QTest::newRow("About") << "about";
}

// The panel's own dialogs on a 7 inch panel: in the window's type, inside the screen, every button and
// field big enough for a finger, no text cut.
void TestWindowFaces::dialogs()
{
    QFETCH(QString, dialog);
    const QSize panel(800, 480);
    ZVMainWindow w;
    QVERIFY(shownAt(w, panel));
    DialogAnswer<QDialog> answer([&](QDialog* d) {
        checkDialog(d, w, dialog);
        // Closed whatever the checks found, so that a modal one never blocks the test.
        d->reject();
    });
    if (dialog == "critical") {
        QTimer::singleShot(0, &w, [&] { w.syncVersionFailed(2); });
    } else if (dialog == "question") {
        QTimer::singleShot(0, &w, [&] { w.askForDownloadNewPackage(); });
    } else if (dialog == "information") {
        QTimer::singleShot(0, &w, [&] {
            w.packageReady("/home/operator/Downloads/ZVK/packages/Tolv_remote/ZVK_Tolv_remote_0.4.4_Linux_x86_64.deb",
                           true);
        });
    } else if (dialog == "longWord") {
        QTimer::singleShot(0, &w, [&] { w.serverError(QString(5000, 'W'), false); });
    } else if (dialog == "address") {
        QTimer::singleShot(0, &w, [&] { w.findChild<ZVKButton*>("buttonCustomAddress")->click(); });
    } else {
        QTimer::singleShot(0, &w, [&] {
            for (QAction* a : w.trayIcon()->contextMenu()->actions())
                if (a->text() == "About ...")
                    a->trigger();
        });
    }
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 10000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

void TestWindowFaces::checkDialog(QDialog* d, const ZVMainWindow& window, const QString& name)
{
    const QSize panel(800, 480);
    QVERIFY(QTest::qWaitForWindowExposed(d));
    saveShot(d, "dialog_" + name);
    QVERIFY2(d->width() <= panel.width() && d->height() <= panel.height(),
             qPrintable(QString("%1x%2").arg(d->width()).arg(d->height())));
    QCOMPARE(d->font().pointSize(), window.font().pointSize());
    checkNothingClipped(d);
    int touched = 0;
    for (QWidget* c : d->findChildren<QWidget*>()) {
        if (!c->isVisible() || !(qobject_cast<QPushButton*>(c) || qobject_cast<QLineEdit*>(c)))
            continue;
        ++touched;
        QVERIFY2(c->height() >= touchSide, qPrintable(c->objectName() + " " + QString::number(c->height())));
    }
    QVERIFY(touched > 0);
}

int main(int argc, char** argv)
{
    // As the panel starts: the about window's rows first, icons drawn for the display's scale.
    initAbout();
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    TestWindowFaces test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window_faces.moc"
