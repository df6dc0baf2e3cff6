// The main window taking in a server's interface: the resource bundle, the form built, placed and
// reported, a form replacing another, a form that cannot be built, and the pages of the form's tab and
// stacked widgets kept in the window's session.
#include "CheckBundles.h"
#include "DODPaths.h"
#include "DialogAnswer.h"
#include "FormText.h"
#include "PIOwnFileAccess.h"
#include "PanelSettings.h"
#include "PictureFiles.h"
#include "ResidentMemory.h"
#include "SanitizerBuild.h"
#include "ServerRecord.h"
#include "TempFiles.h"
#include "ZVKGraphic.h"
#include "ZVKUiLoader.h"
#include "ZVMainWindow.h"
#include "ZVUISync.h"
#include "ZV_rcc_check.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPixmapCache>
#include <QPointer>
#include <QResource>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QtTest>

namespace {

// Builds the XML of count page widgets named p0, p1 and so on, each titled with its own index;
// pages(2) gives p0 titled "0" and p1 titled "1", and a count of zero gives an empty string.
QString pages(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString("<widget class=\"QWidget\" name=\"p%1\"><attribute name=\"title\"><string>%1</string>"
                        "</attribute></widget>")
                    .arg(i);
    return text;
}

// Two tab widgets (one of them the system's own) and a stacked widget, with a plot and a slider.
QByteArray pagedForm(const QString& variable = "t1")
{
    // The replace renames the stacked widget's pages s0 to s2, while the tab widgets keep p0 and
    // p1, and p0 to p2. The plot's one variable is the argument, so the default form reports the
    // variable list {"t1"}.
    return form(
        item("QTabWidget", "tabsA", pages(2)) + item("ZVKTabWidget", "tabsB", pages(3))
        + item("QStackedWidget", "stack", pages(3)).replace("name=\"p", "name=\"s")
        + item("ZVKGraphic", "plot",
               "<property name=\"variables\"><stringlist><string>" + variable + "</string></stringlist></property>")
        + item("QSlider", "slider"));
}

// Records what the window asks of its view.
class RecordingWindow : public ZVMainWindow {
public:
    // Every visibility request in the order it was made; viewVisibility compares the whole list,
    // so one extra or missing call fails it.
    QList<bool> views;
    // The base class is not called, so the request is only recorded and no view is actually shown
    // or hidden.
    void setViewVisible(bool visible) override { views << visible; }
};

} // namespace

// Where the window keeps the shown form's bundle and session.
template <>
struct ZVTestAccess<ZVMainWindow> {
    // The file the current bundle is registered from; tests unregister it at their end so that the
    // next test starts with no bundle.
    static QString rccPath(const ZVMainWindow& w) { return w.rccFile.fileName(); }
    static QStringList sessionKeys(const ZVMainWindow& w) { return w.formSession.entryKeys(); }
    // Zero while no session timer runs; disconnectDropsTheForm expects zero once the form is
    // dropped.
    static int sessionTimer(const ZVMainWindow& w) { return w.sessionTimerId; }
    // Switches to the form page directly, without going through a server connection.
    static void showFormPage(ZVMainWindow& w) { w.showPage(ZVMainWindow::PageForm); }
};

// QtTest runs the slots in the order declared and calls init before each one.
class TestFormHosting : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void bundlesReplaceEachOther();
    void bundleKeptInAPrivateFile();
    void malformedBundleRefused_data();
    void malformedBundleRefused();
    void rewrittenBundleLeavesOpenResourcesWhole();
    void labelsShareOneDecodedPicture();
    void pictureCacheHoldsTheBundlesPictures_data();
    void pictureCacheHoldsTheBundlesPictures();
    void formPlacedAndReported();
    void secondFormReplacesTheFirst();
    void formThatCannotBeBuilt_data();
    void formThatCannotBeBuilt();
    void sessionEntries_data();
    void sessionEntries();
    void pagesKeptAcrossSessions();
    void sessionTimerSavesOnlyWhileTheFormShows();
    void disconnectDropsTheForm();
    void viewVisibility();

private:
    static QString rccPath(ZVMainWindow& w) { return ZVTestAccess<ZVMainWindow>::rccPath(w); }
    static QStringList sessionKeys(ZVMainWindow& w) { return ZVTestAccess<ZVMainWindow>::sessionKeys(w); }
    static int sessionTimer(ZVMainWindow& w) { return ZVTestAccess<ZVMainWindow>::sessionTimer(w); }
    static void showFormPage(ZVMainWindow& w) { ZVTestAccess<ZVMainWindow>::showFormPage(w); }
    // The index of the window's own page stack; the tests expect 1 while a form is reported or
    // refused, 4 once it is placed, and 0 after a disconnect.
    static int page(ZVMainWindow& w) { return w.findChild<QStackedWidget*>("stackedWidget")->currentIndex(); }
    // Read as the panel's own file access: the form is shown.
    static QVariant savedValue(const QString& key)
    {
        // Kept alive until the function returns, so it covers the read on the next line.
        const PIOwnFileAccess access;
        // A fresh QSettings on each call reads the file as it is on disk now, so a save by the
        // window's timer shows up at once.
        return QSettings(DOD::userPath(0, "session"), QSettings::IniFormat).value(key);
    }
};

void TestFormHosting::initTestCase()
{
    nameAsThePanel();
    // QSignalSpy can only record formLoaded's second argument once QObjectList is a registered
    // type.
    qRegisterMetaType<QObjectList>("QObjectList");
    // Every test uses the plain bundle, so a missing fixture stops the run here instead of failing
    // each test separately.
    QVERIFY(!checkBundle("plain").isEmpty());
}

void TestFormHosting::init()
{
    // Saved pages from one test would otherwise be restored in the next; sessionEntries,
    // pagesKeptAcrossSessions and disconnectDropsTheForm all expect to start with no file.
    QFile::remove(DOD::userPath(0, "session"));
}

// Each new bundle is registered and the previous one unregistered, so only the newest bundle's
// files exist; v3 brings a.txt back with new content.
void TestFormHosting::bundlesReplaceEachOther()
{
    ZVMainWindow w;
    w.receivedRCC(checkBundle("plain"));
    QVERIFY(QFile::exists(":/a.txt"));
    QCOMPARE(readFile(":/sub/b.txt"), QByteArray("beta\n"));
    // The second bundle ends the first one's registration.
    w.receivedRCC(readFile(ZV_SAMPLE_FORM_RCC));
    QVERIFY(!QFile::exists(":/a.txt"));
    QVERIFY(QFile::exists(":/sample/icons/pump.svg"));
    w.receivedRCC(checkBundle("v3"));
    QVERIFY(!QFile::exists(":/sample/icons/pump.svg"));
    QCOMPARE(readFile(":/a.txt"), QByteArray("alpha\n"));
    // Returns true only if the last bundle is still registered, and it leaves nothing registered
    // for the next test.
    QVERIFY(QResource::unregisterResource(rccPath(w)));
}

void TestFormHosting::bundleKeptInAPrivateFile()
{
    // Someone has planted a link at the name the bundle would have in the shared temporary folder.
    const QString victim = QDir::home().filePath("victim.txt");
    QFile file(victim);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    // main points TMPDIR at a folder in the home directory, so the link is planted there and not
    // in the system's temporary folder.
    const QString planted = QDir::tempPath() + "/zvk_tmp.rcc";
    QFile::remove(planted);
    QVERIFY(QFile::link(victim, planted));

    ZVMainWindow w;
    w.receivedRCC(checkBundle("plain"));
    QCOMPARE(readFile(victim), QByteArray("keep me"));
    // The link is neither followed nor replaced: the window writes its bundle somewhere else.
    QVERIFY(QFileInfo(planted).isSymLink());
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The bundle is kept in the runtime folder, which the next two lines require to be readable by
    // its owner only.
    QCOMPARE(QFileInfo(rccPath(w)).absolutePath(), QFileInfo(runtime).absoluteFilePath());
    QCOMPARE(fileMode(runtime), 0700);
    QCOMPARE(fileMode(rccPath(w)), 0600);
    QCOMPARE(readFile(rccPath(w)), checkBundle("plain"));
    // The link is removed so that a later run can plant it again.
    QVERIFY(QResource::unregisterResource(rccPath(w)));
    QFile::remove(planted);
}

void TestFormHosting::malformedBundleRefused_data()
{
    QTest::addColumn<QByteArray>("broken");
    QTest::addColumn<QString>("picture");
    // A copy of the plain bundle with a single byte overwritten; writing to it leaves the bundle
    // the other rows use unchanged.
    QByteArray offset = checkBundle("plain");
    offset[9] = char(0x7F);
    QTest::newRow("the tree offset far past the end") << offset << ":/a.png";
    // Shown as a picture, the file would have Qt allocate what it declares.
    QTest::newRow("a file declaring 2047 MiB") << bundleDeclaring(0x7ff00000u) << ":/long.txt";
    // At 4 bytes per pixel the picture decodes to 256,000,000 bytes, about 244 MiB, well above the
    // 64 MiB that labelsShareOneDecodedPicture calls the largest allowed.
    QTest::newRow("an 8000 x 8000 picture in less than a kilobyte")
        << compiledBundle({{"a.png", transparentPng(8000, 8000)}}) << ":/a.png";
    // 40 << 20 is 41,943,040 zero bytes after a 16 by 16 picture, kept uncompressed so that the
    // stored file itself is that large.
    QTest::newRow("a stored picture of 40 MiB")
        << compiledBundle({{"a.png", transparentPng(16, 16) + QByteArray(40 << 20, '\0')}}, {"--no-compress"})
        << ":/a.png";
}

void TestFormHosting::malformedBundleRefused()
{
    QFETCH(QByteArray, broken);
    QFETCH(QString, picture);
    // Read before a form is shown: the window's file guard then keeps the test's folders out of reach.
    const QByteArray sound = checkBundle("v2");
    ZVMainWindow w;
    w.receivedRCC(checkBundle("plain"));
    QVERIFY(QFile::exists(":/a.txt"));
    // The plain bundle is registered first, so the checks below show that a refused bundle also
    // ends the old one's registration.
    w.receivedRCC(broken);
    // Neither the old bundle nor the broken one is registered, and the broken one is not written.
    QVERIFY(!QFile::exists(":/a.txt"));
    // False here means that nothing is registered from the bundle's file.
    QVERIFY(!QResource::unregisterResource(rccPath(w)));
    QVERIFY(readFile(rccPath(w)) != broken);
    // The form is built all the same, without the pictures.
    QSignalSpy loaded(&w, &ZVMainWindow::formLoaded);
    w.receivedUI(
        form(item("QLabel", "label", "<property name=\"pixmap\"><pixmap>" + picture + "</pixmap></property>")));
    QCOMPARE(loaded.count(), 1);
    // The label exists but has no picture, because its path no longer resolves.
    QVERIFY(w.findChild<QLabel*>("label")->pixmap(Qt::ReturnByValue).isNull());
    // A sound bundle after it is registered again.
    w.receivedRCC(sound);
    QVERIFY(QFile::exists(":/a.txt"));
    // Leaves no bundle registered for the next test.
    QVERIFY(QResource::unregisterResource(rccPath(w)));
}

// Twelve labels showing the same path must share one decoded picture instead of each holding a
// copy of its own.
void TestFormHosting::labelsShareOneDecodedPicture()
{
    // The largest picture a bundle may hold, 64 MiB decoded, shown by a dozen labels as thumbnails.
    ZVMainWindow w;
    w.receivedRCC(compiledBundle({{"largest.png", transparentPng(4096, 4096)}}));
    QVERIFY(QFile::exists(":/largest.png"));
    QString labels;
    for (int i = 0; i < 12; ++i)
        labels += item("QLabel", QString("picture%1").arg(i),
                       "<property name=\"pixmap\"><pixmap>:/largest.png</pixmap></property>"
                       "<property name=\"scaledContents\"><bool>true</bool></property>"
                       "<property name=\"maximumSize\"><size><width>64</width><height>64</height></size></property>");
    const qint64 before = residentKiB();
    // The peak is reset so that it measures only building and showing the form, not loading the
    // bundle.
    QVERIFY(resetPeakResident());
    QVERIFY(w.receivedUI(form(labels)));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QList<QLabel*> shown = w.findChildren<QLabel*>(QRegularExpression("^picture"));
    QCOMPARE(shown.size(), 12);
    for (QLabel* label : shown)
        QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), QSize(4096, 4096));
    const qint64 kept = residentKiB() - before, peak = peakResidentKiB() - before;
    QVERIFY(QResource::unregisterResource(rccPath(w)));
    // Sanitizer builds skip only the memory bounds; every check above still runs.
    if (sanitizerBuild)
        return;
    // One copy stays; decoding it needs a second one for a moment.
    const qint64 copy = 4096 * 4096 * 4 / 1024;
    // The bound is 98,304 KiB, far below the 786,432 KiB that twelve separate copies would take.
    QVERIFY2(kept < copy * 3 / 2, qPrintable(QString("%1 KiB kept").arg(kept)));
    // 163,840 KiB, which leaves room for the one passing second copy but not for a third.
    QVERIFY2(peak < copy * 5 / 2, qPrintable(QString("%1 KiB at the peak").arg(peak)));
}

void TestFormHosting::pictureCacheHoldsTheBundlesPictures_data()
{
    QTest::addColumn<QByteArray>("bundle");
    QTest::addColumn<int>("limitKiB");
    // With no pictures the cache limit falls back to Qt's default.
    QTest::newRow("no pictures") << checkBundle("plain") << qtPictureCacheKiB;
    QTest::newRow("the sample form's icons and drawings") << readFile(ZV_SAMPLE_FORM_RCC) << -1;
    // 1024 × 512 × 4 bytes is 2048 KiB, added to the default.
    QTest::newRow("a picture of 1024 x 512")
        << compiledBundle({{"a.png", transparentPng(1024, 512)}}) << qtPictureCacheKiB + 2048;
    // Each 4096 by 4096 picture adds 65,536 KiB, so the two together add 131,072 KiB.
    QTest::newRow("two of 4096 x 4096") << compiledBundle(
        {{"a.png", transparentPng(4096, 4096)}, {"b.png", transparentPng(4096, 4096)}})
                                        << qtPictureCacheKiB + 2 * 65536;
    // A refused bundle adds nothing, even though the bundle before it raised the limit.
    QTest::newRow("refused") << compiledBundle({{"a.png", transparentPng(8000, 8000)}}) << qtPictureCacheKiB;
}

void TestFormHosting::pictureCacheHoldsTheBundlesPictures()
{
    QFETCH(QByteArray, bundle);
    QFETCH(int, limitKiB);
    ZVMainWindow w;
    // Whatever the bundle before held.
    w.receivedRCC(compiledBundle({{"large.png", transparentPng(4096, 4096)}}));
    w.receivedRCC(bundle);
    // A negative limit stands for the sample form, whose pictures' sizes are not worked out here;
    // the limit must only lie above the default and less than 1024 KiB beyond it.
    if (limitKiB < 0)
        QVERIFY(QPixmapCache::cacheLimit() > qtPictureCacheKiB
                && QPixmapCache::cacheLimit() < qtPictureCacheKiB + 1024);
    else
        QCOMPARE(QPixmapCache::cacheLimit(), limitKiB);
    // The result is not checked, because after the refused row nothing is registered.
    QResource::unregisterResource(rccPath(w));
}

void TestFormHosting::rewrittenBundleLeavesOpenResourcesWhole()
{
    ZVMainWindow w;
    w.receivedRCC(checkBundle("plain"));
    QFile text(":/long.txt");
    QVERIFY(text.open(QIODevice::ReadOnly));
    // Only the first 100 bytes are read, so the file is still open partway through when the bundle
    // is replaced.
    const QByteArray start = text.read(100);
    // A new bundle arrives while a file of the old one is still being read.
    w.receivedRCC(readFile(ZV_SAMPLE_FORM_RCC));
    const QByteArray rest = text.readAll();
    QByteArray expected;
    // The expected text is 200 lines numbered 0 to 6 over and over, the content of long.txt in the
    // plain bundle.
    for (int i = 0; i < 200; ++i)
        expected += QString("line %1 of a text that compresses well\n").arg(i % 7).toUtf8();
    // The two parts must join up exactly, so the replacement neither cut off nor changed the part
    // that was still unread.
    QCOMPARE(start + rest, expected);
    text.close();
    // The registered bundle is now the sample form's.
    QVERIFY(QResource::unregisterResource(rccPath(w)));
}

void TestFormHosting::formPlacedAndReported()
{
    ZVMainWindow w;
    w.connected(serverRecord("Boiler house", "127.0.0.1"));
    int pageWhenReported = -1;
    QString statusWhenReported;
    QStringList variablesWhenReported;
    QObject* placed = nullptr;
    QObjectList objects;
    int reports = 0;
    // Records what the window shows at the moment formLoaded is emitted, which is compared below
    // with what it shows afterwards.
    connect(&w, &ZVMainWindow::formLoaded, this, [&](QObject* f, QObjectList ol) {
        ++reports;
        placed = f;
        objects = ol;
        pageWhenReported = page(w);
        statusWhenReported = w.findChild<QLabel*>("labelStatus")->text();
        variablesWhenReported = w.formLoader()->variables;
    });
    w.receivedUI(pagedForm());

    QCOMPARE(reports, 1);
    QVERIFY(placed);
    QCOMPARE(placed->objectName(), QString("Form"));
    // The reported list is the loader's own, with the placed form as its first entry.
    QCOMPARE(objects, w.formLoader()->objects);
    QCOMPARE(objects.first(), placed);
    QCOMPARE(static_cast<QWidget*>(placed)->parentWidget(), w.findChild<QWidget*>("pageForm"));
    // The window marks the form with this dynamic property once it has been placed.
    QCOMPARE(placed->property("__adjusted__"), QVariant(true));
    // The controller hears of the form before the page and the status change.
    QCOMPARE(pageWhenReported, 1);
    QCOMPARE(statusWhenReported, QString("Check key ..."));
    QCOMPARE(variablesWhenReported, QStringList({"t1"}));
    // After the report the window moves on to page 4 and sets the status from the server record's
    // name and address.
    QCOMPARE(page(w), 4);
    QCOMPARE(w.findChild<QLabel*>("labelStatus")->text(), QString("Connected to \"Boiler house\" (127.0.0.1)"));
}

void TestFormHosting::secondFormReplacesTheFirst()
{
    ZVMainWindow w;
    ZVUISync sync;
    // Hands each form's object list to the synchroniser, as a controller listening to formLoaded
    // would.
    connect(&w, &ZVMainWindow::formLoaded, &sync, [&](QObject*, QObjectList objects) { sync.setObjectList(objects); });
    QSignalSpy events(&sync, &ZVUISync::objectEvent);

    w.receivedUI(pagedForm("old"));
    QPointer<QObject> oldForm = w.findChild<QWidget*>("Form");
    QPointer<QSlider> oldSlider = w.findChild<QSlider*>("slider");
    QVERIFY(oldForm && oldSlider);
    bool oldGoneWhenReported = false;
    // Connected only after the first form, so this runs for the second form alone and records
    // whether the old form was already gone when the new one was reported.
    connect(&w, &ZVMainWindow::formLoaded, this, [&] { oldGoneWhenReported = oldForm.isNull(); });

    w.receivedUI(form(item("QLabel", "label") + item("QSlider", "slider")
                      + item("ZVKGraphic", "plot2",
                             "<property name=\"variables\"><stringlist><string>new</string><string>new</string>"
                             "</stringlist></property>")));
    QVERIFY(oldGoneWhenReported);
    QVERIFY(oldSlider.isNull());
    // Four objects: the new form plus its label, slider and plot; nothing of the old form is kept.
    QCOMPARE(w.formLoader()->objects.size(), 4);
    QCOMPARE(w.formLoader()->graphics.size(), 1);
    QCOMPARE(w.formLoader()->graphics.first()->objectName(), QString("plot2"));
    QCOMPARE(w.formLoader()->variables, QStringList({"new"}));
    // The plot names "new" twice: the variable is listed once, while its map entry holds two
    // items.
    QCOMPARE(w.formLoader()->variableMap.keys(), QStringList({"new"}));
    QCOMPARE(w.formLoader()->variableMap.value("new").size(), 2);
    // The synchroniser knows the new form's widgets at their new places.
    w.findChild<QSlider*>("slider")->setValue(7);
    // The synchroniser reports the change through the event loop, so the test waits for it.
    QVERIFY(events.wait(2000));
    QDataStream in(events.first().first().toByteArray());
    qint32 position = -2;
    in >> position;
    // The event begins with the slider's position in the new list, 2 after the form and the label,
    // not its place in the old form.
    QCOMPARE(position, 2);
    // Only one widget named Form remains after the replacement.
    QCOMPARE(w.findChildren<QWidget*>("Form").size(), 1);
}

void TestFormHosting::formThatCannotBeBuilt_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty array") << QByteArray();
    QTest::newRow("not a form") << QByteArray("<ui version=\"4.0\"><widget");
    QTest::newRow("a top-level class nobody makes")
        << QByteArray("<ui version=\"4.0\"><widget class=\"NoSuchWidget\" name=\"Form\"/></ui>");
    // Past the depth bound that tst_hostile_forms checks.
    QTest::newRow("30,000 widgets deep") << nestedForm(30000);
    // Past the widget bound that tst_hostile_forms checks.
    QTest::newRow("100,000 labels side by side") << siblingForm(100000);
}

void TestFormHosting::formThatCannotBeBuilt()
{
    QFETCH(QByteArray, text);
    ZVMainWindow w;
    w.connected(serverRecord("Boiler house", "127.0.0.1"));
    // Both automatic connections are switched on first, so that the checks below can show that a
    // failed form switches them off.
    w.findChild<QWidget*>("checkAutoConnectBroadcast")->setProperty("checked", true);
    w.findChild<QWidget*>("checkAutoConnectLast")->setProperty("checked", true);
    QSignalSpy loaded(&w, &ZVMainWindow::formLoaded);
    QSignalSpy disconnects(&w, &ZVMainWindow::disconnectRequest);
    QString boxText;
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    // Answers the message box as soon as it appears, keeping its text and icon and clicking Ok so
    // that the test does not block.
    DialogAnswer<QMessageBox> answer([&](QMessageBox* box) {
        boxText = box->text();
        boxIcon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    w.receivedUI(text);
    QVERIFY(answer.answered());
    QCOMPARE(boxText, QString("Can`t load UI!"));
    QCOMPARE(boxIcon, QMessageBox::Critical);
    // A form that cannot be built asks for a disconnect, not for the program to exit.
    QVERIFY(!exitRequested());
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(disconnects.count(), 1);
    QVERIFY(!w.findChild<QWidget*>("checkAutoConnectBroadcast")->property("checked").toBool());
    QVERIFY(!w.findChild<QWidget*>("checkAutoConnectLast")->property("checked").toBool());
    QCOMPARE(page(w), 1);
    // Nothing of a partly built form is left on the form page.
    QVERIFY(w.findChild<QWidget*>("pageForm")->findChildren<QWidget*>().isEmpty());
}

void TestFormHosting::sessionEntries_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("two tab widgets and a stacked widget")
        << pagedForm() << QStringList({"tab/tabsA", "tab/tabsB", "stack/stack"});
    QTest::newRow("none") << form(item("QLabel", "label") + item("QSlider", "slider")) << QStringList();
    // The inner stacked widget counts even inside a tab page, while the unnamed one is left out
    // because it has no name to key by.
    QTest::newRow("nested, unnamed ones left out") << form(item(
        "QTabWidget", "outer",
        "<widget class=\"QWidget\" name=\"page\"><layout class=\"QVBoxLayout\">"
            + item("QStackedWidget", "inner", pages(2)) + item("QStackedWidget", "", pages(2)) + "</layout></widget>"))
                                                   << QStringList({"tab/outer", "stack/inner"});
}

void TestFormHosting::sessionEntries()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, keys);
    ZVMainWindow w;
    // A paged form is loaded first, so the keys compared are the second form's alone; the "none"
    // row expects an empty list, which shows the first form's entries were dropped.
    w.receivedUI(pagedForm());
    w.receivedUI(text);
    QCOMPARE(sessionKeys(w), keys);
}

void TestFormHosting::pagesKeptAcrossSessions()
{
    {
        ZVMainWindow w;
        w.show();
        w.receivedUI(pagedForm());
        w.findChild<QTabWidget*>("tabsB")->setCurrentIndex(2);
        w.findChild<QStackedWidget*>("stack")->setCurrentIndex(1);
        // Hiding saves; the next form of the same server finds its pages again.
        w.hide();
        // After a disconnect the next form is still matched to the pages saved before it.
        w.disconnected();
        w.receivedUI(pagedForm());
        QCOMPARE(w.findChild<QTabWidget*>("tabsB")->currentIndex(), 2);
        QCOMPARE(w.findChild<QStackedWidget*>("stack")->currentIndex(), 1);
        w.findChild<QTabWidget*>("tabsA")->setCurrentIndex(1);
        // Saved explicitly, so the file holds tabsA's new page before the window is destroyed at
        // the end of the block.
        w.saveSession();
    }
    // And so does the next run of the program.
    ZVMainWindow w;
    w.receivedUI(pagedForm());
    QCOMPARE(w.findChild<QTabWidget*>("tabsA")->currentIndex(), 1);
    QCOMPARE(w.findChild<QTabWidget*>("tabsB")->currentIndex(), 2);
    QCOMPARE(w.findChild<QStackedWidget*>("stack")->currentIndex(), 1);
}

void TestFormHosting::sessionTimerSavesOnlyWhileTheFormShows()
{
    ZVMainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.receivedUI(pagedForm());
    // The session timer starts once a form is placed and shown.
    QVERIFY(sessionTimer(w) != 0);
    auto* tabs = w.findChild<QTabWidget*>("tabsB");
    tabs->setCurrentIndex(1);
    // Waits up to ten seconds for the timer's own tick to write the new page.
    QTRY_COMPARE_WITH_TIMEOUT(savedValue("tab/tabsB").toInt(), 1, 10000);

    // The key page hides the form: the timer leaves the file alone.
    w.keyRequest(serverRecord("Boiler house", "127.0.0.1"));
    tabs->setCurrentIndex(2);
    // The timer event is sent directly with the window's timer id, so the test does not wait for
    // the timer's interval.
    QTimerEvent tick(sessionTimer(w));
    QCoreApplication::sendEvent(&w, &tick);
    QCOMPARE(savedValue("tab/tabsB").toInt(), 1);
    showFormPage(w);
    QCoreApplication::sendEvent(&w, &tick);
    QCOMPARE(savedValue("tab/tabsB").toInt(), 2);

    // Every second while nothing changes: the file on the SD card is left alone.
    const FileStamp saved(DOD::userPath(0, "session"));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::sendEvent(&w, &tick);
    QVERIFY(FileStamp(DOD::userPath(0, "session")) == saved);
    tabs->setCurrentIndex(0);
    QCoreApplication::sendEvent(&w, &tick);
    // A real change is written on the next tick.
    QVERIFY(FileStamp(DOD::userPath(0, "session")) != saved);
    QCOMPARE(savedValue("tab/tabsB").toInt(), 0);
}

void TestFormHosting::disconnectDropsTheForm()
{
    ZVMainWindow w;
    w.show();
    w.receivedUI(pagedForm());
    QPointer<QWidget> placed = w.findChild<QWidget*>("Form");
    w.disconnected();
    QVERIFY(placed.isNull());
    // The session timer stops along with the form.
    QCOMPARE(sessionTimer(w), 0);
    QVERIFY(w.formLoader()->objects.isEmpty());
    // A disconnect returns the window to page 0.
    QCOMPARE(page(w), 0);
    // Hiding without a form saves nothing: the file holds no entry of the removed form.
    w.hide();
    QVERIFY(!savedValue("tab/tabsA").isValid());
}

void TestFormHosting::viewVisibility()
{
    RecordingWindow w;
    // QTRY_COMPARE keeps processing events until the list matches, so a request made during
    // construction is counted even if it arrives through the event loop.
    QTRY_COMPARE(w.views, QList<bool>({false}));
    // A failed key probe asks again for the view to be hidden.
    w.keyProbed(false);
    QCOMPARE(w.views, QList<bool>({false, false}));
    w.receivedUI(pagedForm());
    // Only a placed form shows the view, and a disconnect hides it again.
    QCOMPARE(w.views, QList<bool>({false, false, true}));
    w.disconnected();
    QCOMPARE(w.views, QList<bool>({false, false, true, false}));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A temporary folder of the test's own, where it may plant files.
    const QString temp = QDir::home().filePath("tmp");
    QDir().mkpath(temp);
    // QDir::tempPath follows TMPDIR on Unix, so bundleKeptInAPrivateFile plants its link in this
    // folder.
    qputenv("TMPDIR", QFile::encodeName(temp));
    TestFormHosting test;
    // Records the source folder for QFINDTESTDATA before the tests run.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_form_hosting.moc"
