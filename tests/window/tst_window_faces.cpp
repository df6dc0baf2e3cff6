// Renders the main window's pages as the operator sees them on a touch panel and checks that they can be
// used with a finger and that no text is cut. With ZV_SHOT_DIR set, each page is also written there as a
// PNG, named after the page, the window size and the display scale, for a person to look at (before the
// checks, so that a failing page can be seen too).
#include "PanelSettings.h"
#include "ServerRecord.h"
#include "ShotFile.h"
#include "ShownWidget.h"
#include "ZVKButton.h"
#include "ZVKSlider.h"
#include "ZVKSwitch.h"
#include "ZVMainWindow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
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

private:
    // Every label, button and field of the page shows its whole text and lies inside the page.
    static void checkNothingClipped(QWidget* page);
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

int main(int argc, char** argv)
{
    // As the panel starts: icons drawn for the display's scale.
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    TestWindowFaces test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window_faces.moc"
