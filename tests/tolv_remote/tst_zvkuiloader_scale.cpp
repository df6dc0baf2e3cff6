// Icon sizes of a built form follow the display scale. CTest runs this program at 96, 120 and 144 dpi
// (QT_FONT_DPI), scales 1, 1.25 and 1.5; each run takes the rows of its own scale.
#include "FormText.h"
#include "ZVKUiLoader.h"

#include <QApplication>
#include <QBuffer>
#include <QListWidget>
#include <QScreen>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

// A form holding one widget of className, called "scaled", with the icon size WxH when one is given.
QByteArray scaledForm(const QString& className, const QString& iconSize)
{
    // An empty iconSize writes no property, so the loaded widget keeps its class default.
    // Otherwise section splits at 'x': "32x24" gives width 32 and height 24.
    const QString size = iconSize.isEmpty() ? QString()
                                            : QString("<property name=\"iconSize\"><size><width>%1</width><height>%2"
                                                      "</height></size></property>")
                                                  .arg(iconSize.section('x', 0, 0), iconSize.section('x', 1, 1));
    // The widget is named "scaled" so iconSizes can find it by object name once the form is
    // loaded.
    return form(item(className, "scaled", size));
}

// The icon size a class has when the form does not set one.
QSize defaultIconSize(const QString& className)
{
    // The expected defaults are read from freshly built widgets, so they follow whatever the
    // running style gives. Any other class yields an invalid QSize.
    if (className == "QTabWidget")
        return QTabWidget().iconSize();
    if (className == "QListWidget")
        return QListWidget().iconSize();
    return QSize();
}

} // namespace

// Data-driven: iconSizes_data picks the rows for the current dpi, and iconSizes loads one form per
// row.
class TestZVKUiLoaderScale : public QObject {
    Q_OBJECT
private slots:
    void iconSizes_data();
    void iconSizes();
};

// Rows are added only for the dpi this run has. At 120 dpi, for example, only the rows tagged 120
// are registered.
void TestZVKUiLoaderScale::iconSizes_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("formSize");
    QTest::addColumn<QSize>("expected");
    // The dpi comes from QT_FONT_DPI as set by CTest or by main. It is rounded so that 96.0
    // compares equal to 96.
    const int dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
    const auto row = [dpi](int rowDpi, const char* what, const QString& className, const QString& formSize,
                           const QSize& expected) {
        if (rowDpi == dpi)
            QTest::newRow(what) << className << formSize << expected;
    };
    row(96, "16x16 at scale 1", "QToolButton", "16x16", QSize(16, 16));
    row(96, "a default at scale 1", "QTabWidget", "", defaultIconSize("QTabWidget"));
    // Held to the bound of sizes before it is scaled, and again after.
    row(96, "16000x16000 at scale 1", "QToolButton", "16000x16000", QSize(4096, 4096));
    // 4000 is under the bound before scaling, but 4000 * 1.25 = 5000 is clamped to 4096. The
    // height is 100 * 1.25 = 125.
    row(120, "a size near the bound at scale 1.25", "QToolButton", "4000x100", QSize(4096, 125));
    row(144, "16000x16000 at scale 1.5", "ZVKButton", "16000x16000", QSize(4096, 4096));
    row(120, "16x16 at scale 1.25", "QToolButton", "16x16", QSize(20, 20));
    // 10 * 1.25 = 12.5, which qRound makes 13.
    row(120, "10x10 at scale 1.25, halves round up", "QListWidget", "10x10", QSize(13, 13));
    // 32x24 * 1.25 gives 40x30, so this widget class is scaled like the stock ones.
    row(120, "the system's button", "ZVKButton", "32x24", QSize(40, 30));
    row(144, "16x16 at scale 1.5", "QToolButton", "16x16", QSize(24, 24));
    // 1 * 1.5 = 1.5 rounds to 2, so a tiny size never collapses to 1.
    row(144, "1x1 at scale 1.5", "QPushButton", "1x1", QSize(2, 2));
    // The unscaled default is multiplied by 1.5 and rounded with the same qRound rule the loader
    // is expected to use.
    row(144, "a tab widget's default", "QTabWidget", "",
        QSize(qRound(defaultIconSize("QTabWidget").width() * 1.5),
              qRound(defaultIconSize("QTabWidget").height() * 1.5)));
    row(144, "an item view's default", "QListWidget", "",
        QSize(qRound(defaultIconSize("QListWidget").width() * 1.5),
              qRound(defaultIconSize("QListWidget").height() * 1.5)));
    // 20 * 1.5 = 30 on both sides.
    row(144, "the system's tab widget", "ZVKTabWidget", "20x20", QSize(30, 30));
    row(144, "the add-on layer's touch button", "TouchButton", "20x20", QSize(30, 30));
    // Any other dpi has registered no rows, so the test reports a skip instead of passing with
    // nothing checked.
    if (dpi != 96 && dpi != 120 && dpi != 144)
        QSKIP("runs at 96, 120 or 144 dpi only");
}

void TestZVKUiLoaderScale::iconSizes()
{
    QFETCH(QString, className);
    QFETCH(QString, formSize);
    QFETCH(QSize, expected);
    // The buffer must be open for reading before load. The unique_ptr owns the loaded top widget,
    // deleting it at the end of each row.
    ZVKUiLoader loader;
    QBuffer buffer;
    buffer.setData(scaledForm(className, formSize));
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<QWidget> top(loader.load(&buffer, nullptr));
    QVERIFY(top);
    QWidget* scaled = top->findChild<QWidget*>("scaled");
    QVERIFY(scaled);
    // The size is read through the property system, so one check serves every class in the table
    // whatever its C++ type.
    QCOMPARE(scaled->property("iconSize").toSize(), expected);
}

int main(int argc, char** argv)
{
    // Run by hand, the program defaults to scale 1. The variable must be set before QApplication
    // is built, because the platform reads it at startup.
    if (!qEnvironmentVariableIsSet("QT_FONT_DPI"))
        qputenv("QT_FONT_DPI", "96");
    QApplication app(argc, argv);
    TestZVKUiLoaderScale test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_zvkuiloader_scale.moc"
