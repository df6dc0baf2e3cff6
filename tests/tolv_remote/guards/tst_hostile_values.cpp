// Values whose cost grows with them, through the whole panel: a server serves a form of a huge table or of an
// icon drawn at 16000 pixels, and later sends such an icon size in a diff. The oracle is the panel's own: the
// form is shown with its other widgets, the Qt thread is never held past holdLimitMs and the resident memory
// grows by less than growthLimitMiB. A form whose icon has one state inside the bundle and one outside (as a
// real application's undo action has) shows the icon from the bundle.
#include "CheckBundles.h"
#include "FormText.h"
#include "LongestHold.h"
#include "PictureFiles.h"
#include "ResidentMemory.h"
#include "SanitizerBuild.h"
#include "SessionFixture.h"
#include "SyncWire.h"
#include "TempFiles.h"
#include "ZV_value_bounds.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QResource>
#include <QStandardPaths>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

// Sanitizer builds run several times slower and keep freed blocks in quarantine.
constexpr qint64 holdLimitMs = sanitizerBuild ? 4000 : 1000;
constexpr qint64 growthLimitMiB = sanitizerBuild ? 512 : 256;

QByteArray png(const QColor& colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A form holding the elements and a label beside them.
QByteArray withSibling(const QString& elements)
{
    return form(elements + item("QLabel", "labelState", propertyText("text", "<string>Heating</string>")));
}

QByteArray iconForm(int side)
{
    return withSibling(item("QPushButton", "pump",
                            propertyText("icon", "<iconset><normaloff>:/icon.svg</normaloff>:/icon.svg</iconset>")
                                + propertyText("iconSize", sizeText(side, side))));
}

// What the panel spends while it is served a form or a diff.
struct Cost {
    qint64 heldMs = 0;
    qint64 grownMiB = 0;
};

} // namespace

class TestHostileValues : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void formsThroughThePanel_data();
    void formsThroughThePanel();
    void iconSizeInADiff();
    void iconWithAStateOutsideTheBundle();

private:
    // Serves the bundle and form to a new panel and waits until the window shows the form.
    Cost shown(Panel& panel, Server& server, const QByteArray& bundle, const QByteArray& form);
};

void TestHostileValues::initTestCase()
{
    startAsThePanel();
}

void TestHostileValues::init()
{
    clearPanelFiles();
}

Cost TestHostileValues::shown(Panel& panel, Server& server, const QByteArray& bundle, const QByteArray& form)
{
    Cost cost;
    server->setInterface(bundle, form);
    panel.window.show();
    const qint64 before = residentKiB();
    resetPeakResident();
    LongestHold hold;
    if (!showForm(panel, server))
        return cost;
    // Laid out and painted as the window shows it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    panel.window.repaint();
    cost.heldMs = hold.ms();
    cost.grownMiB = (peakResidentKiB() - before) / 1024;
    return cost;
}

void TestHostileValues::formsThroughThePanel_data()
{
    QTest::addColumn<QByteArray>("bundle");
    QTest::addColumn<QByteArray>("form");
    const QByteArray drawing = compiledBundle({{"icon.svg", svgDrawing(16, 16)}});
    QVERIFY(!drawing.isEmpty());
    const auto table = [](int rows, int columns) {
        return withSibling(
            item("QTableWidget", "table",
                 propertyText("rowCount", numberText(rows)) + propertyText("columnCount", numberText(columns))));
    };
    QTest::newRow("a table of 20000 by 10000 cells") << PeerServer::sampleBundle() << table(20000, 10000);
    QTest::newRow("a table of 50000 by 50000 cells") << PeerServer::sampleBundle() << table(50000, 50000);
    QTest::newRow("a 16-pixel drawing at 16000 pixels") << drawing << iconForm(16000);
}

void TestHostileValues::formsThroughThePanel()
{
    QFETCH(QByteArray, bundle);
    QFETCH(QByteArray, form);
    Server server;
    QVERIFY(server.started);
    Panel panel;
    const Cost cost = shown(panel, server, bundle, form);
    qInfo("held the Qt thread %lld ms, grew by %lld MiB", cost.heldMs, cost.grownMiB);
    QCOMPARE(panel.page(), int(Panel::PageForm));
    QVERIFY(panel.window.findChild<QLabel*>("labelState")->isVisible());
    QVERIFY2(cost.heldMs <= holdLimitMs, qPrintable(QString("held %1 ms").arg(cost.heldMs)));
    QVERIFY2(cost.grownMiB <= growthLimitMiB, qPrintable(QString("grew by %1 MiB").arg(cost.grownMiB)));
    if (auto* table = panel.window.findChild<QTableWidget*>("table"))
        QVERIFY(qint64(table->rowCount()) * table->columnCount() <= maxTableCells);
    if (auto* pump = panel.window.findChild<QPushButton*>("pump")) {
        QVERIFY(!pump->icon().isNull());
        QVERIFY(pump->iconSize().width() <= maxDevicePixelExtent && pump->iconSize().height() <= maxDevicePixelExtent);
    }
}

void TestHostileValues::iconSizeInADiff()
{
    const QByteArray drawing = compiledBundle({{"icon.svg", svgDrawing(16, 16)}});
    QVERIFY(!drawing.isEmpty());
    Server server;
    QVERIFY(server.started);
    Panel panel;
    shown(panel, server, drawing, iconForm(16));
    auto* pump = panel.window.findChild<QPushButton*>("pump");
    QVERIFY(pump);
    const QSize before = pump->iconSize();
    const qint64 resident = residentKiB();
    resetPeakResident();
    LongestHold hold;
    server->sendDiff(diffOf({{pump, properties({{"iconSize", QSize(16000, 16000)}})}}));
    QTRY_VERIFY_WITH_TIMEOUT(pump->iconSize() != before, 20000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    panel.window.repaint();
    const qint64 heldMs = hold.ms(), grownMiB = (peakResidentKiB() - resident) / 1024;
    QCOMPARE(pump->iconSize(), QSize(maxDevicePixelExtent, maxDevicePixelExtent));
    QVERIFY(panel.window.findChild<QLabel*>("labelState")->isVisible());
    QVERIFY2(heldMs <= holdLimitMs, qPrintable(QString("held %1 ms").arg(heldMs)));
    QVERIFY2(grownMiB <= growthLimitMiB, qPrintable(QString("grew by %1 MiB").arg(grownMiB)));
}

void TestHostileValues::iconWithAStateOutsideTheBundle()
{
    const QByteArray bundle = compiledBundle({{"res/undo.png", png(Qt::blue)}, {"res/redo.png", png(Qt::green)}});
    QVERIFY(!bundle.isEmpty());
    const QByteArray form = readFile(QFINDTESTDATA("forms/undo_icon.ui"));
    QVERIFY(!form.isEmpty());
    ZVMainWindow window;
    window.show();
    window.receivedRCC(bundle);
    QVERIFY(window.receivedUI(form));
    auto* toolBar = window.findChild<QToolBar*>("toolBar");
    auto* undo = window.findChild<QAction*>("actionUndo");
    QVERIFY(toolBar && undo);
    // The state inside the bundle is the icon; the one outside is left out.
    QVERIFY(!undo->icon().isNull());
    QVERIFY(!undo->icon().availableSizes(QIcon::Normal, QIcon::Off).isEmpty());
    QVERIFY(undo->icon().availableSizes(QIcon::Normal, QIcon::On).isEmpty());
    // The tool bar shows the picture, where it showed the word when the icon was left out whole.
    auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(undo));
    QVERIFY(button);
    const QImage face = button->grab().toImage();
    QCOMPARE(face.pixelColor(face.width() / 2, face.height() / 2), QColor(Qt::blue));
    // As wide as the button of an icon given whole, which shows no word either.
    auto* redo = qobject_cast<QToolButton*>(toolBar->widgetForAction(window.findChild<QAction*>("actionRedo")));
    QVERIFY(redo);
    QCOMPARE(button->width(), redo->width());
    window.disconnected();
    QResource::unregisterResource(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/zvk_tmp.rcc");
}

QTEST_MAIN(TestHostileValues)
#include "tst_hostile_values.moc"
