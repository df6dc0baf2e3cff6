// What honouring a server's values costs, judged the same in a form and in a diff: the cost each property's
// type and meaning gives it, the bound each kind of value is held to (clamped or refused), the values a form
// gives Qt's builder and a diff gives the synchroniser, the values of a widget that cost together (a
// slider's ticks over its range), and icons whose states lie partly outside the bundle. Honest large values
// are built exactly as Qt's builder builds them.
#include "FileOpenWatch.h"
#include "FormComparison.h"
#include "FormText.h"
#include "PlainFormLoader.h"
#include "SyncWire.h"
#include "TempFiles.h"
#include "ZVKGraphic.h"
#include "ZVKUiLoader.h"
#include "ZV_form_guard.h"
#include "ZV_value_bounds.h"

#include <QAction>
#include <QApplication>
#include <QDial>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <climits>
#include <memory>

// Lets ValueCost and BoundVerdict sit in QVariant, and so serve as QTest data columns that QFETCH
// can read back. This covers the cost and verdict columns below.
Q_DECLARE_METATYPE(ValueCost)
Q_DECLARE_METATYPE(BoundVerdict)

namespace {

// A picture of Qt's own resources, which stands for one of the interface's bundle.
const char* const bundlePicture = ":/qt-project.org/styles/commonstyle/images/file-16.png";
// A second resource picture. It is used only by initTestCase, which checks that both pictures load
// before any icon row relies on them.
const char* const otherBundlePicture = ":/qt-project.org/styles/commonstyle/images/up-16.png";

// Returns the meta-object that the plain loader makes for a class name, or null when that loader
// cannot make the class. The loader is static, so it is made on the first call and every row asks
// the same one for the rest of the run.
const QMetaObject* metaOf(const char* className)
{
    static PlainFormLoader loader;
    return loader.classMade(className);
}

// Wraps a raw value in a <string> element. The value is HTML-escaped so that markup characters in
// it cannot break the form's XML; for example "a<b" becomes "<string>a&lt;b</string>".
QString text(const QString& raw)
{
    return "<string>" + raw.toHtmlEscaped() + "</string>";
}

// A built form shown in a window as the panel shows one, laid out and painted.
std::unique_ptr<QWidget> shownInWindow(QWidget& window, ZVKUiLoader& loader, const QByteArray& text)
{
    // A failed build returns null, and the window is then left untouched. Once the built widget is
    // added to the layout it is a child of the window, but the unique_ptr still owns it. Callers
    // declare the window first, so the form is destroyed first and leaves the window's children as
    // it goes.
    std::unique_ptr<QWidget> built(buildForm(loader, text));
    if (!built)
        return built;
    window.layout()->addWidget(built.get());
    window.show();
    // Runs the pending layout requests now rather than on a later turn of the event loop. This way
    // the cost of laying out the form's values falls inside the callers' timing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // repaint paints at once, so drawing costs such as slider ticks and large fonts are paid
    // before the callers read their timers.
    window.repaint();
    return built;
}

// The states of an icon that hold a picture of their own, as "mode/state" words.
QStringList statesOf(const QIcon& icon)
{
    // Walks the four modes by the two states and formats each pair with the enums' integer values,
    // so Normal/Off is "0/0" and Selected/On is "3/1". A pair counts only when the icon reports
    // sizes for it, which happens only when a picture was added for that pair.
    QStringList states;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
        for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
            if (!icon.availableSizes(mode, state).isEmpty())
                states << QString("%1/%2").arg(mode).arg(state);
        }
    }
    return states;
}

const char* const iconStates[] = {"normaloff", "normalon", "disabledoff", "disabledon",
                                  "activeoff", "activeon", "selectedoff", "selectedon"};

} // namespace

// Each test slot is fed by its _data table. The rows state the costs, bounds and built values that
// the form loader and the diff synchroniser must give.
class TestValueBounds : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void costsFromTypeAndMeaning_data();
    void costsFromTypeAndMeaning();
    void valuesHeldToTheirBounds_data();
    void valuesHeldToTheirBounds();
    void styleSheetLengths_data();
    void styleSheetLengths();
    void formValuesAsBuilt_data();
    void formValuesAsBuilt();
    void layoutPlacesAndTableCells_data();
    void layoutPlacesAndTableCells();
    void tableHeaderElementsPastTheCells();
    void honestLargeValuesAsQtBuildsThem();
    void diffValuesAsWritten_data();
    void diffValuesAsWritten();
    void sliderTicksFollowTheRange_data();
    void sliderTicksFollowTheRange();
    void iconStatesOutsideTheBundleGoAlone_data();
    void iconStatesOutsideTheBundleGoAlone();

private:
    // Holds red.png, a picture outside the bundle. The icon test watches this directory to prove
    // that the built form never opens the picture.
    QTemporaryDir outside;
};

void TestValueBounds::initTestCase()
{
    // The temporary directory must exist before the outside picture can be saved into it.
    QVERIFY(outside.isValid());
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(outside.filePath("red.png")));
    // If both Qt resource pictures load here, a later icon row that fails points at the loader
    // rather than at a missing picture.
    QVERIFY(!QIcon(bundlePicture).isNull() && !QIcon(otherBundlePicture).isNull());
    // Rows are given at a display ratio of 1, 96 dots per inch.
    QCOMPARE(pixelExtentBound(), maxDevicePixelExtent);
    // The font rows write 768 points directly, so a change to the point bound shows up here first
    // rather than as a scatter of row failures.
    QCOMPARE(fontPointBound(), 768.0);
}

void TestValueBounds::costsFromTypeAndMeaning_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<ValueCost>("cost");
    // Names each row "class property", using "(no class)" when the class is empty, so that rows
    // for layouts and spacers still get distinct names.
    auto row = [](const char* className, const char* name, ValueCost cost) {
        QTest::addRow("%s %s", className[0] ? className : "(no class)", name) << className << QByteArray(name) << cost;
    };
    // Minimum, base and increment sizes and geometry count as pixel extents, while maximum sizes
    // and positions are free. The rows pin this split property by property.
    row("QWidget", "minimumSize", ValueCost::PixelExtent);
    row("QWidget", "minimumWidth", ValueCost::PixelExtent);
    row("QWidget", "baseSize", ValueCost::PixelExtent);
    row("QWidget", "sizeIncrement", ValueCost::PixelExtent);
    row("QWidget", "geometry", ValueCost::PixelExtent);
    row("QWidget", "maximumSize", ValueCost::Free);
    row("QWidget", "maximumHeight", ValueCost::Free);
    row("QWidget", "pos", ValueCost::Free);
    row("QWidget", "font", ValueCost::FontSize);
    // Style sheets, object names and address-like values count as whole texts, while tool tips and
    // label texts count as shown texts. The bound rows below show the difference: past the bound a
    // whole text is refused outright, and a shown text is cut.
    row("QWidget", "styleSheet", ValueCost::WholeText);
    row("QWidget", "objectName", ValueCost::WholeText);
    row("QWidget", "toolTip", ValueCost::ShownText);
    row("QWidget", "windowOpacity", ValueCost::Free);
    row("QPushButton", "iconSize", ValueCost::PixelExtent);
    row("QListView", "gridSize", ValueCost::PixelExtent);
    row("QListView", "spacing", ValueCost::PixelExtent);
    row("QListView", "batchSize", ValueCost::Free);
    row("QFrame", "lineWidth", ValueCost::PixelExtent);
    row("QFrame", "midLineWidth", ValueCost::PixelExtent);
    row("QLabel", "indent", ValueCost::PixelExtent);
    row("QLabel", "margin", ValueCost::PixelExtent);
    row("QLabel", "text", ValueCost::ShownText);
    row("QSplitter", "handleWidth", ValueCost::PixelExtent);
    row("QTreeView", "indentation", ValueCost::PixelExtent);
    row("QComboBox", "minimumContentsLength", ValueCost::PixelExtent);
    row("QComboBox", "maxCount", ValueCost::Free);
    row("QComboBox", "maxVisibleItems", ValueCost::Free);
    row("QLineEdit", "maxLength", ValueCost::Free);
    // Counts that make Qt create items or digits cost as item counts. Limits such as maxCount or
    // maximumBlockCount are free.
    row("QTableWidget", "rowCount", ValueCost::ItemCount);
    row("QTableWidget", "columnCount", ValueCost::ItemCount);
    row("QTreeWidget", "columnCount", ValueCost::ItemCount);
    row("QLCDNumber", "digitCount", ValueCost::ItemCount);
    row("QPlainTextEdit", "maximumBlockCount", ValueCost::Free);
    // The same property name costs differently by class. A slider's or scroll bar's maximum is a
    // drawn range, while a spin box's or progress bar's maximum is free, so the cost has to depend
    // on the class and not only on the name.
    row("QSlider", "minimum", ValueCost::DrawnRange);
    row("QSlider", "maximum", ValueCost::DrawnRange);
    row("QSlider", "tickInterval", ValueCost::DrawnRange);
    row("QDial", "pageStep", ValueCost::DrawnRange);
    row("QScrollBar", "value", ValueCost::DrawnRange);
    row("QDial", "notchTarget", ValueCost::Free);
    row("QSpinBox", "maximum", ValueCost::Free);
    row("QDoubleSpinBox", "decimals", ValueCost::Free);
    row("QProgressBar", "maximum", ValueCost::Free);
    row("QTextBrowser", "source", ValueCost::WholeText);
    row("QTextBrowser", "searchPaths", ValueCost::WholeText);
    row("QTextEdit", "html", ValueCost::ShownText);
    row("QTextEdit", "lineWrapColumnOrWidth", ValueCost::PixelExtent);
    row("QTextEdit", "tabStopDistance", ValueCost::Free);
    // The program's own widget classes are looked up through the same plain loader, so their
    // properties are costed by the same rules as Qt's.
    row("ZVKSlider", "minimumButtonSize", ValueCost::PixelExtent);
    row("ZVKSlider", "spacing", ValueCost::PixelExtent);
    row("ZVKSlider", "titleSize", ValueCost::Free);
    row("ZVKSlider", "precision", ValueCost::Free);
    row("ZVKThermometer", "gradMaximum", ValueCost::Free);
    row("ZVKGraphic", "historySize", ValueCost::Free);
    row("ZVKGraphic", "graphicsCount", ValueCost::ItemCount);
    row("ZVKGraphic", "variables", ValueCost::WholeText);
    row("ZVKButton", "iconSize", ValueCost::PixelExtent);
    row("ZVKLight", "barSize", ValueCost::Free);
    row("TouchButtFrame", "buttonTexts", ValueCost::WholeText);
    // A layout's, an item's and a spacer's properties have no class to look at.
    row("", "spacing", ValueCost::PixelExtent);
    row("", "leftMargin", ValueCost::PixelExtent);
    row("", "horizontalHeaderDefaultSectionSize", ValueCost::PixelExtent);
    row("", "sizeHint", ValueCost::PixelExtent);
}

void TestValueBounds::costsFromTypeAndMeaning()
{
    QFETCH(QString, className);
    QFETCH(QByteArray, name);
    QFETCH(ValueCost, cost);
    // With no class, valueCost gets a null meta-object and a type taken from the value element:
    // QSize for sizeHint and Int otherwise.
    if (className.isEmpty()) {
        // Named as Qt's builder names them, typed by their value elements.
        const int type = name == "sizeHint" ? QMetaType::QSize : QMetaType::Int;
        QCOMPARE(valueCost(nullptr, name, type), cost);
        return;
    }
    const QMetaObject* meta = metaOf(className.toLatin1().constData());
    QVERIFY(meta);
    // Fails with the property's name when the class lacks it, which catches a misspelt row before
    // the cost is ever compared.
    const int index = meta->indexOfProperty(name.constData());
    QVERIFY2(index >= 0, name.constData());
    // A writable property is one a form or a diff could actually set, so each row costs something
    // the server can reach.
    QVERIFY(meta->property(index).isWritable());
    QCOMPARE(valueCost(meta, name, meta->property(index).userType()), cost);
}

void TestValueBounds::valuesHeldToTheirBounds_data()
{
    QTest::addColumn<ValueCost>("cost");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<BoundVerdict>("verdict");
    // "ab" repeated maxTextLength times is twice maxTextLength characters long, which is past both
    // the shown-text bound and the whole-text bound.
    const QString longText = QString("ab").repeated(maxTextLength);
    // A pair of surrogates that the bound would cut in two goes whole.
    const QString surrogates = QString("x").repeated(maxTextLength - 1) + QString::fromUcs4(U"\U0001F600");
    // A 16000-point font is expected back at 768 points, and a 100000-pixel font at
    // maxFontDevicePixels. Both keep the rest of the font.
    QFont huge;
    huge.setPointSize(16000);
    QFont bounded = huge;
    bounded.setPointSizeF(768);
    QFont pixels;
    pixels.setPixelSize(100000);
    QFont boundedPixels = pixels;
    boundedPixels.setPixelSize(maxFontDevicePixels);
    QFont display;
    display.setPointSize(72);
    auto row = [](const char* name, ValueCost cost, const QVariant& value, const QVariant& expected,
                  BoundVerdict verdict) { QTest::newRow(name) << cost << value << expected << verdict; };
    // Each side of a size is clamped to 4096 on its own, so QSize(20, INT_MAX) keeps its width of
    // 20.
    row("a 16000-pixel size", ValueCost::PixelExtent, QSize(16000, 16000), QSize(4096, 4096), BoundVerdict::Clamped);
    row("one side past the bound", ValueCost::PixelExtent, QSize(20, INT_MAX), QSize(20, 4096), BoundVerdict::Clamped);
    row("a 256-pixel icon size", ValueCost::PixelExtent, QSize(256, 256), QSize(256, 256), BoundVerdict::Kept);
    row("a size at the bound", ValueCost::PixelExtent, QSize(4096, 4096), QSize(4096, 4096), BoundVerdict::Kept);
    // Only values above the bound are held. Qt's invalid size (-1, -1) and large negative sizes
    // come back unchanged.
    row("Qt's size of no value", ValueCost::PixelExtent, QSize(-1, -1), QSize(-1, -1), BoundVerdict::Kept);
    row("a negative size", ValueCost::PixelExtent, QSize(-100000, -100000), QSize(-100000, -100000),
        BoundVerdict::Kept);
    // The value keeps its own type: a QSizeF stays a QSizeF, and a rectangle keeps x and y while
    // only its width is clamped.
    row("a real size", ValueCost::PixelExtent, QSizeF(1e300, 2.5), QSizeF(4096, 2.5), BoundVerdict::Clamped);
    row("a rectangle keeps its place", ValueCost::PixelExtent, QRect(-5, 7, 100000, 30), QRect(-5, 7, 4096, 30),
        BoundVerdict::Clamped);
    row("a line width", ValueCost::PixelExtent, INT_MAX, 4096, BoundVerdict::Clamped);
    row("a margin in a real number", ValueCost::PixelExtent, 1e300, 4096.0, BoundVerdict::Clamped);
    row("a 16000-point font", ValueCost::FontSize, huge, bounded, BoundVerdict::Clamped);
    row("a 100000-pixel font", ValueCost::FontSize, pixels, boundedPixels, BoundVerdict::Clamped);
    row("a 72-point font", ValueCost::FontSize, display, display, BoundVerdict::Kept);
    // A bare number under the font cost is treated as a point size, as a form's <pointsize> gives
    // it, and 16000 becomes 768.
    row("a point size as a form gives it", ValueCost::FontSize, 16000, 768, BoundVerdict::Clamped);
    row("a count", ValueCost::ItemCount, INT_MAX, maxItemCount, BoundVerdict::Clamped);
    row("a thousand rows", ValueCost::ItemCount, 1000, 1000, BoundVerdict::Kept);
    row("no rows", ValueCost::ItemCount, -1, -1, BoundVerdict::Kept);
    // Ranges are clamped symmetrically, so INT_MIN becomes -maxDrawnRangeEnd.
    row("a range's top end", ValueCost::DrawnRange, INT_MAX, maxDrawnRangeEnd, BoundVerdict::Clamped);
    row("a range's bottom end", ValueCost::DrawnRange, INT_MIN, -maxDrawnRangeEnd, BoundVerdict::Clamped);
    row("a range of a thousand", ValueCost::DrawnRange, -1000, -1000, BoundVerdict::Kept);
    row("a spin box's top end", ValueCost::Free, INT_MAX, INT_MAX, BoundVerdict::Kept);
    // Keeping a 20000-character help text means the shown-text bound is at least 20000 characters.
    row("a 20000-character help text", ValueCost::ShownText, QString("h").repeated(20000), QString("h").repeated(20000),
        BoundVerdict::Kept);
    row("a text past the bound", ValueCost::ShownText, longText, longText.left(maxTextLength), BoundVerdict::Clamped);
    row("a text cut at a pair of surrogates", ValueCost::ShownText, surrogates + "tail",
        QString("x").repeated(maxTextLength - 1), BoundVerdict::Clamped);
    // A byte string is cut as a byte string and stays a QByteArray.
    row("a byte string", ValueCost::ShownText, longText.toLatin1(), longText.left(maxTextLength).toLatin1(),
        BoundVerdict::Clamped);
    // A refused value comes back as an invalid QVariant with the verdict Refused. No shortened
    // copy is returned.
    row("a style sheet past the bound", ValueCost::WholeText, longText, QVariant(), BoundVerdict::Refused);
    row("a style sheet within", ValueCost::WholeText, "QLabel { color: red }", "QLabel { color: red }",
        BoundVerdict::Kept);
    row("an address past the bound", ValueCost::WholeText, QUrl("qrc:/" + longText), QVariant(), BoundVerdict::Refused);
    // Every item in this list is short. The list is refused because the total length, 40000 items
    // of two characters each, passes the bound.
    row("a list past the bound in all", ValueCost::WholeText, QStringList(QVector<QString>(40000, "ab").toList()),
        QVariant(), BoundVerdict::Refused);
    row("a list within", ValueCost::WholeText, QStringList{"a", "b=B"}, QStringList{"a", "b=B"}, BoundVerdict::Kept);
}

void TestValueBounds::valuesHeldToTheirBounds()
{
    QFETCH(ValueCost, cost);
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    QFETCH(BoundVerdict, verdict);
    // Starts at Kept, so a value that is never touched must also be reported as Kept.
    BoundVerdict given = BoundVerdict::Kept;
    const QVariant bounded = boundedValue(cost, value, &given);
    QCOMPARE(given, verdict);
    QCOMPARE(bounded, expected);
    // QVariant equality can hold across numeric types, so the type is compared as well. This tells
    // 4096 apart from 4096.0.
    QCOMPARE(bounded.userType(), expected.userType());
}

void TestValueBounds::styleSheetLengths_data()
{
    // Each row gives one style declaration and whether exceedsStyleBounds must flag it.
    QTest::addColumn<QString>("declaration");
    QTest::addColumn<bool>("exceeds");
    auto row = [](const char* declaration, bool exceeds) { QTest::newRow(declaration) << declaration << exceeds; };
    // Lengths are flagged whether they are written in px, pt, em or with no unit, and wherever
    // they sit within a shorthand.
    row("icon-size: 16000px", true);
    row("icon-size: 256px", false);
    row("font-size: 16000px", true);
    row("font: bold 1000pt \"DejaVu Sans\"", true);
    row("font: bold 72pt \"DejaVu Sans\"", false);
    row("font-size: 100em", true);
    row("min-width: 100000", true);
    row("padding: 0 0 0 100000px", true);
    row("border: 100000px solid red", true);
    row("border: 2px solid #999999", false);
    row("border-radius: 9999999px", true);
    // 16777215px is the number Designer writes for no maximum. It is not flagged, which matches
    // maximum sizes being free.
    row("max-width: 16777215px", false);
    row("color: rgb(255, 255, 255)", false);
    row("background: #123456", false);
    // Numbers in properties that are not lengths, such as a password character or a mask delay,
    // pass however large they are.
    row("lineedit-password-character: 9679", false);
    row("lineedit-password-mask-delay: 100000", false);
    // A bare selector with no declaration has nothing to flag.
    row("QPushButton", false);
    // Digits that follow a letter past ASCII are part of its name.
    row("border-image: ur\u00e977777777", false);
    row("image: Bild\u201c99999px", false);
}

void TestValueBounds::styleSheetLengths()
{
    QFETCH(QString, declaration);
    QFETCH(bool, exceeds);
    QCOMPARE(exceedsStyleBounds(declaration), exceeds);
}

// Each row gives the class, the elements inside its item, the property to read back, and the value
// that property must hold once ZVKUiLoader has built the form.
void TestValueBounds::formValuesAsBuilt_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("elements");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QVariant>("expected");
    // An 11-character unit repeated 10485760 / 11 = 953250 times gives 10485750 characters, just
    // under ten mebi characters.
    const QString tenMi = QString("x123456789 ").repeated(10 * 1024 * 1024 / 11);
    // Only the point size of the application font is changed to 768. This is what a 16000-point
    // font must build to, with its other fields left at their defaults.
    QFont font = QApplication::font();
    font.setPointSizeF(768);
    auto row = [](const char* name, const char* className, const QString& elements, const char* property,
                  const QVariant& expected) {
        QTest::newRow(name) << className << elements << QByteArray(property) << expected;
    };
    row("a minimum size", "QLabel", propertyText("minimumSize", sizeText(100000, 100000)), "minimumSize",
        QSize(4096, 4096));
    row("a minimum width", "QLabel", propertyText("minimumWidth", numberText(INT_MAX)), "minimumWidth", 4096);
    row("a frame's line width", "QFrame", propertyText("lineWidth", numberText(INT_MAX)), "lineWidth", 4096);
    // Designer's no-maximum size is kept as written, because maximumSize is free.
    row("Designer's no maximum", "QLabel", propertyText("maximumSize", sizeText(16777215, 16777215)), "maximumSize",
        QSize(16777215, 16777215));
    row("a font's point size", "QLabel", propertyText("font", "<font><pointsize>16000</pointsize></font>"), "font",
        font);
    row("a table's rows", "QTableWidget", propertyText("rowCount", numberText(INT_MAX)), "rowCount", maxItemCount);
    // A count given as a string is still held to the bound, so the bound applies to the converted
    // value and not only to <number> elements.
    row("a table's rows given as a text", "QTableWidget", propertyText("rowCount", "<string>2147483647</string>"),
        "rowCount", maxItemCount);
    // A minimum width given as a ten-mebi text does not set the property, which reads back as its
    // default of 0.
    row("a width given as a long text", "QLabel", propertyText("minimumWidth", text(tenMi)), "minimumWidth", 0);
    // The whole font is dropped here, so neither the long family nor the 20 points reach the
    // label, and it keeps the application font.
    row("a font of a long family", "QLabel",
        propertyText("font", "<font><family>" + tenMi + "</family><pointsize>20</pointsize></font>"), "font",
        QApplication::font());
    row("a slider's range", "QSlider", propertyText("maximum", numberText(INT_MAX)), "maximum", maxDrawnRangeEnd);
    row("a dial's range at the top of an int", "QDial", propertyText("minimum", numberText(INT_MAX)), "minimum",
        maxDrawnRangeEnd);
    row("a spin box's range", "QSpinBox", propertyText("maximum", numberText(INT_MAX)), "maximum", INT_MAX);
    row("a label's text", "QLabel", propertyText("text", text(tenMi)), "text", tenMi.left(maxTextLength));
    // Rich text is cut as raw characters before Qt parses it, so the expected text is the first
    // maxTextLength characters of the markup.
    row("a label's rich text, cut before it is read", "QLabel", propertyText("text", text("<b>" + tenMi)), "text",
        ("<b>" + tenMi).left(maxTextLength));
    row("a text given as a byte string", "QPushButton", propertyText("text", "<cstring>" + tenMi + "</cstring>"),
        "text", tenMi.left(maxTextLength));
    // A style sheet past the bound is refused whole, and the property reads back as an empty
    // string.
    row("a style sheet", "QLabel", propertyText("styleSheet", text("QLabel { color: red } /*" + tenMi + "*/")),
        "styleSheet", QString());
    // Only the declaration that passes its bound is removed. Note the exact text that is left:
    // "QPushButton { color: red;}".
    row("a style sheet's icon size", "QPushButton",
        propertyText("styleSheet", text("QPushButton { color: red; icon-size: 16000px }")), "styleSheet",
        "QPushButton { color: red;}");
    row("an address", "QTextBrowser", propertyText("source", "<url><string>qrc:/" + tenMi + "</string></url>"),
        "source", QUrl());
    // The property read back is graphicsCount and not variables: 3000 variables must leave the
    // plot with 1024 curves.
    row("a plot's variables past its curves", "ZVKGraphic",
        propertyText("variables", "<stringlist>" + QString("<string>v</string>").repeated(3000) + "</stringlist>"),
        "graphicsCount", 1024);
    // 3000 button texts must leave the touch frame with 256.
    row("a touch frame's buttons", "TouchButtFrame",
        propertyText("buttonTexts", "<stringlist>" + QString("<string>b</string>").repeated(3000) + "</stringlist>"),
        "buttonTexts", QStringList(QVector<QString>(256, "b").toList()));
}

void TestValueBounds::formValuesAsBuilt()
{
    QFETCH(QString, className);
    QFETCH(QString, elements);
    QFETCH(QByteArray, name);
    QFETCH(QVariant, expected);
    QWidget window;
    window.setLayout(new QVBoxLayout);
    ZVKUiLoader loader;
    QElapsedTimer held;
    held.start();
    const std::unique_ptr<QWidget> built = shownInWindow(
        window, loader,
        form(item(className, "x", elements) + item("QLabel", "sibling", propertyText("text", text("here")))));
    QVERIFY(built);
    // The timer spans the build, the layout and the paint done in shownInWindow.
    QVERIFY2(held.elapsed() < 5000, qPrintable(QString::number(held.elapsed())));
    QCOMPARE(built->findChild<QWidget*>("x")->property(name.constData()), expected);
    QVERIFY(built->findChild<QLabel*>("sibling")->isVisible());
}

void TestValueBounds::layoutPlacesAndTableCells_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    // A form holding a single table whose properties or header elements are given as its inside.
    const auto table = [](const QString& inside) { return form(item("QTableWidget", "x", inside)); };
    // A form holding a grid with one label. Its rowminimumheight attribute asks for 100000 pixels
    // on the first row and 5 on the second.
    const auto grid = [](const QString& attributes) {
        return QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\"><class>Form</class><widget "
                       "class=\"QWidget\" name=\"Form\"><layout class=\"QGridLayout\" name=\"grid\" "
                       "rowminimumheight=\"100000,5\"><item %1><widget class=\"QLabel\" name=\"x\"/></item>"
                       "</layout></widget></ui>\n")
            .arg(attributes)
            .toUtf8();
    };
    // Rows are cut so that rows times columns stays at a million cells: 20000 by 10000 becomes 100
    // by 10000.
    QTest::newRow("the 565-byte table") << table(propertyText("rowCount", numberText(20000))
                                                 + propertyText("columnCount", numberText(10000)))
                                        << 100 << 10000;
    QTest::newRow("50000 by 50000") << table(propertyText("rowCount", numberText(50000))
                                             + propertyText("columnCount", numberText(50000)))
                                    << 20 << 50000;
    // The order of the properties does not matter. Columns are kept and rows are cut either way,
    // giving 20 by 50000 in both rows.
    QTest::newRow("columns first") << table(propertyText("columnCount", numberText(50000))
                                            + propertyText("rowCount", numberText(50000)))
                                   << 20 << 50000;
    // Columns stop at the 100000 the row expects, and rows drop to 10 to keep a million cells.
    QTest::newRow("counts past the bound of counts")
        << table(propertyText("rowCount", numberText(INT_MAX)) + propertyText("columnCount", numberText(INT_MAX))) << 10
        << 100000;
    // The later rowCount replaces the earlier one, so the table ends at 5 by 10.
    QTest::newRow("rows given twice") << table(propertyText("rowCount", numberText(INT_MAX))
                                               + propertyText("columnCount", numberText(10))
                                               + propertyText("rowCount", numberText(5)))
                                      << 5 << 10;
    // 300 <row/> header elements give 300 rows. The columns then stop at 1000000 / 300 = 3333.
    QTest::newRow("header elements and a count")
        << table(QString("<row/>").repeated(300) + propertyText("columnCount", numberText(INT_MAX))) << 300 << 3333;
    QTest::newRow("a thousand rows") << table(propertyText("rowCount", numberText(1000))
                                              + propertyText("columnCount", numberText(10)))
                                     << 1000 << 10;
    // A cell at row INT_MAX is placed at row maxItemCount, so the grid has maxItemCount + 1 rows.
    QTest::newRow("a grid cell at the end of an int")
        << grid("row=\"2147483647\" column=\"0\"") << maxItemCount + 1 << 1;
    QTest::newRow("a grid span to the end of an int")
        << grid("row=\"0\" column=\"0\" rowspan=\"2147483647\"") << maxItemCount << 1;
    QTest::newRow("a grid of two rows") << grid("row=\"1\" column=\"0\"") << 2 << 1;
    // A negative place and a negative span put the label at the grid's start, giving a single
    // cell.
    QTest::newRow("a grid place before the grid") << grid("row=\"-917834956\" column=\"-3\" rowspan=\"-2\"") << 1 << 1;
    // A span of -1 reaches the grid's edge, so the grid has 2 rows for a label placed at row 1.
    QTest::newRow("a span to the grid's edge") << grid("row=\"1\" column=\"0\" rowspan=\"-1\"") << 2 << 1;
}

void TestValueBounds::layoutPlacesAndTableCells()
{
    QFETCH(QByteArray, text);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QWidget window;
    window.setLayout(new QVBoxLayout);
    ZVKUiLoader loader;
    QElapsedTimer held;
    held.start();
    const std::unique_ptr<QWidget> built = shownInWindow(window, loader, text);
    QVERIFY(built);
    QVERIFY2(held.elapsed() < 5000, qPrintable(QString::number(held.elapsed())));
    // Table rows are checked on the table's own counts. Grid rows are checked on the layout,
    // including its clamped first-row minimum.
    if (auto* table = built->findChild<QTableWidget*>("x")) {
        QCOMPARE(table->rowCount(), rows);
        QCOMPARE(table->columnCount(), columns);
    } else {
        auto* grid = built->findChild<QGridLayout*>("grid");
        QVERIFY(grid);
        QCOMPARE(grid->rowCount(), rows);
        QCOMPARE(grid->columnCount(), columns);
        QCOMPARE(grid->rowMinimumHeight(0), 4096);
        // Qt reads a row past the grid's without a check.
        if (rows > 1)
            QCOMPARE(grid->rowMinimumHeight(1), 5);
    }
    // The window asks for no more than the bound, whatever the form's parts ask for.
    QVERIFY(window.height() <= 4096 + 200);
}

void TestValueBounds::tableHeaderElementsPastTheCells()
{
    // Header elements alone past the bound of cells refuse the form, as the other bounds of its structure do.
    const QString rows = QString("<row/>").repeated(2000), columns = QString("<column/>").repeated(1000);
    ZVKUiLoader loader;
    // 2000 rows by 1000 columns is two million header cells, past the million-cell bound, so the
    // build returns null.
    QVERIFY(!std::unique_ptr<QWidget>(buildForm(loader, form(item("QTableWidget", "x", rows + columns)))));
    // 2000 rows by 500 columns is exactly a million cells, and the form builds.
    QVERIFY(std::unique_ptr<QWidget>(buildForm(loader, form(item("QTableWidget", "x", rows + columns.left(4500))))));
}

void TestValueBounds::honestLargeValuesAsQtBuildsThem()
{
    // The phrase is 32 characters long, and 32 × 625 = 20000, which the next line confirms.
    const QString helpText = QString("Press the pump button to start. ").repeated(625);
    QCOMPARE(helpText.size(), 20000);
    QString rowsAndColumns;
    for (int i = 0; i < 10; ++i)
        rowsAndColumns +=
            "<column><property name=\"text\"><string>c" + QString::number(i) + "</string></property></column>";
    // Every value in this form lies within its bound: a 1000-by-10 table, a 72-point font,
    // 20000-character texts, a 256-pixel icon, the full int range on spin boxes, a million-wide
    // slider, a 1920-by-1080 frame and a modest style sheet.
    const QString elements = item("QTableWidget", "table",
                                  propertyText("rowCount", numberText(1000)) + rowsAndColumns
                                      + "<item row=\"999\" column=\"9\"><property name=\"text\"><string>last</string>"
                                        "</property></item>")
        + item("QLabel", "display",
               propertyText("font", "<font><family>DejaVu Sans</family><pointsize>72</pointsize></font>")
                   + propertyText("text", text("21.5 °C")))
        + item("QTextEdit", "help", propertyText("plainText", text(helpText)) + propertyText("toolTip", text(helpText)))
        + item("QLabel", "helpLabel",
               propertyText("text", text(helpText)) + propertyText("wordWrap", "<bool>true</bool>"))
        + item("QPushButton", "pump",
               propertyText("iconSize", sizeText(256, 256))
                   + propertyText("icon", QString("<iconset><normaloff>%1</normaloff>%1</iconset>").arg(bundlePicture))
                   + propertyText("maximumSize", sizeText(16777215, 16777215)))
        + item("QSpinBox", "spin",
               propertyText("minimum", numberText(-INT_MAX)) + propertyText("maximum", numberText(INT_MAX)))
        + item("QDoubleSpinBox", "doubleSpin",
               propertyText("minimum", "<double>-2147483647</double>")
                   + propertyText("maximum", "<double>2147483647</double>") + propertyText("decimals", numberText(6)))
        + item("QSlider", "slider",
               propertyText("minimum", numberText(-1000000)) + propertyText("maximum", numberText(1000000)))
        + item("QFrame", "frame",
               propertyText("minimumSize", sizeText(1920, 1080)) + propertyText("lineWidth", numberText(3)))
        + item("QLineEdit", "line", propertyText("maxLength", numberText(INT_MAX)))
        + item("QComboBox", "combo",
               propertyText("maxVisibleItems", numberText(INT_MAX)) + propertyText("maxCount", numberText(INT_MAX)))
        + item("QLabel", "styled",
               propertyText("styleSheet",
                            text("QLabel { font-size: 24pt; min-width: 120px; border: 2px solid #999999; "
                                 "border-radius: 8px; padding: 4px }")));
    const QByteArray text = form(elements);
    ZVKUiLoader loader;
    PlainFormLoader reference;
    const std::unique_ptr<QWidget> mine(buildForm(loader, text));
    const std::unique_ptr<QWidget> qts(buildForm(reference, text));
    QVERIFY(mine && qts);
    // Building the same text with both loaders and listing every difference shows that no bound
    // altered an honest value.
    const QStringList differences = differencesFromQtsBuild(mine.get(), qts.get());
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join('\n')));
    // The last cell, at row 999 and column 9, proves the table was not cut below 1000 by 10.
    QCOMPARE(mine->findChild<QTableWidget*>("table")->item(999, 9)->text(), QString("last"));
}

void TestValueBounds::diffValuesAsWritten_data()
{
    // Each row gives the class and its starting elements, the property written by the diff, the
    // value sent, and the value expected afterwards. An invalid expected value means the value is
    // refused and the property keeps what it held before.
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("elements");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");
    const QString tenMi = QString("x123456789 ").repeated(10 * 1024 * 1024 / 11);
    auto row = [](const char* name, const char* className, const QString& elements, const char* property,
                  const QVariant& value, const QVariant& expected) {
        QTest::newRow(name) << className << elements << QByteArray(property) << value << expected;
    };
    row("an icon size", "QToolButton", QString(), "iconSize", QSize(16000, 16000), QSize(4096, 4096));
    // A size sent as the text "16000" is refused, and the icon size keeps the value it had before.
    row("an icon size as text", "QPushButton", QString(), "iconSize", "16000", QVariant());
    row("a 256-pixel icon size", "ZVKButton", QString(), "iconSize", QSize(256, 256), QSize(256, 256));
    row("a label's text", "QLabel", QString(), "text", tenMi, tenMi.left(maxTextLength));
    // Which the line edit cuts further, to its own maximum length.
    row("a line edit's text", "QLineEdit", QString(), "text", tenMi, tenMi.left(QLineEdit().maxLength()));
    // Bytes sent to a label are cut, and the label's text property reads them back as a QString.
    row("a text as bytes", "QLabel", QString(), "text", tenMi.toLatin1(), tenMi.left(maxTextLength));
    // A style sheet past the bound in a diff leaves the blue one set by the form.
    row("a style sheet", "QLabel", propertyText("styleSheet", text("QLabel { color: blue }")), "styleSheet",
        "QLabel { color: red } /*" + tenMi + "*/", "QLabel { color: blue }");
    // Only the font-size declaration goes, leaving "* {; color: red }" behind.
    row("a style sheet's font", "QLabel", QString(), "styleSheet", "* { font-size: 16000px; color: red }",
        "* {; color: red }");
    row("a slider's range", "QSlider", QString(), "maximum", INT_MAX, maxDrawnRangeEnd);
    row("a dial's range at the top of an int", "QDial", QString(), "minimum", INT_MAX, maxDrawnRangeEnd);
    row("a scroll bar's step", "QScrollBar", QString(), "singleStep", INT_MAX, maxDrawnRangeEnd);
    row("a spin box's range", "QSpinBox", QString(), "minimum", -INT_MAX, -INT_MAX);
    // historySize is free, so even 1e12 is written unchanged.
    row("a plot's history", "ZVKGraphic", QString(), "historySize", 1e12, 1e12);
}

void TestValueBounds::diffValuesAsWritten()
{
    QFETCH(QString, className);
    QFETCH(QString, elements);
    QFETCH(QByteArray, name);
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    QWidget window;
    window.setLayout(new QVBoxLayout);
    ZVKUiLoader loader;
    const std::unique_ptr<QWidget> built = shownInWindow(window, loader, form(item(className, "x", elements)));
    QVERIFY(built);
    QWidget* target = built->findChild<QWidget*>("x");
    // Read before the diff, so a refused value can be compared with what the property held.
    const QVariant before = target->property(name.constData());
    ZVUISync sync;
    // The synchroniser finds its targets through the loader's object list, so it has to be given
    // the list from the same build.
    sync.setObjectList(loader.objects);
    QElapsedTimer held;
    held.start();
    sync.applyDiff(diffOf({{target, properties({{name.constData(), value}})}}));
    window.repaint();
    QVERIFY2(held.elapsed() < 5000, qPrintable(QString::number(held.elapsed())));
    // A value refused leaves the property as it was.
    QCOMPARE(target->property(name.constData()), expected.isValid() ? expected : before);
    // A diff must not grow the window past the bound in either direction.
    QVERIFY(window.height() <= 4096 + 200 && window.width() <= 4096 + 200);
}

void TestValueBounds::sliderTicksFollowTheRange_data()
{
    QTest::addColumn<QString>("elements");
    QTest::addColumn<QVariant>("diffMaximum");
    QTest::addColumn<int>("tickInterval");
    // Ticks are drawn only with a tick position set. The last row leaves it out and expects the
    // interval to stay at 0.
    const QString ticks = propertyText("tickPosition", "<enum>QSlider::TicksBelow</enum>");
    QTest::newRow("the whole int range in the form")
        << ticks + propertyText("minimum", numberText(-INT_MAX)) + propertyText("maximum", numberText(INT_MAX))
        << QVariant() << int((2 * qint64(maxDrawnRangeEnd) + maxSliderTicks - 1) / maxSliderTicks);
    QTest::newRow("a range sent by a diff")
        << ticks << QVariant(INT_MAX) << int((qint64(maxDrawnRangeEnd) + maxSliderTicks - 1) / maxSliderTicks);
    QTest::newRow("an interval of one over a million")
        << ticks + propertyText("maximum", numberText(1000000)) + propertyText("tickInterval", numberText(1))
        << QVariant() << (1000000 + maxSliderTicks - 1) / maxSliderTicks;
    QTest::newRow("a hundred ticks") << ticks + propertyText("maximum", numberText(1000))
            + propertyText("tickInterval", numberText(10))
                                     << QVariant() << 10;
    QTest::newRow("no ticks drawn") << propertyText("maximum", numberText(INT_MAX)) << QVariant() << 0;
}

void TestValueBounds::sliderTicksFollowTheRange()
{
    QFETCH(QString, elements);
    QFETCH(QVariant, diffMaximum);
    QFETCH(int, tickInterval);
    QWidget window;
    window.setLayout(new QVBoxLayout);
    ZVKUiLoader loader;
    QElapsedTimer held;
    held.start();
    const std::unique_ptr<QWidget> built = shownInWindow(window, loader, form(item("QSlider", "x", elements)));
    QVERIFY(built);
    auto* slider = built->findChild<QSlider*>("x");
    ZVUISync sync;
    sync.setObjectList(loader.objects);
    // The diff is applied after the build, so the interval must also follow a range that arrives
    // later.
    if (diffMaximum.isValid())
        sync.applyDiff(diffOf({{slider, properties({{"maximum", diffMaximum}})}}));
    window.repaint();
    QVERIFY2(held.elapsed() < 5000, qPrintable(QString::number(held.elapsed())));
    QCOMPARE(slider->tickInterval(), tickInterval);
}

void TestValueBounds::iconStatesOutsideTheBundleGoAlone_data()
{
    QTest::addColumn<QString>("icon");
    // The icon Qt's builder makes of the elements without the states outside the bundle; empty when none
    // is left and the property goes whole.
    QTest::addColumn<QString>("expected");
    const QString out = outside.filePath("red.png");
    // Builds two iconset texts. The first holds every inside state with the bundle picture and
    // every outside state with red.png. The second holds only the inside states. Both carry the
    // same own text and theme. The second is empty whenever inside is empty, even when the own
    // text names a bundle picture, as in the row at 1035.
    auto states = [&](const QStringList& inside, const QStringList& outsideStates, const QString& own = QString(),
                      const QString& theme = QString()) {
        QString elements, kept;
        for (const QString& state : inside) {
            elements += QString("<%1>%2</%1>").arg(state, bundlePicture);
            kept += QString("<%1>%2</%1>").arg(state, bundlePicture);
        }
        for (const QString& state : outsideStates)
            elements += QString("<%1>%2</%1>").arg(state, out);
        // A theme attribute is written only when a theme is given.
        const QString open = theme.isEmpty() ? QString("<iconset>") : QString("<iconset theme=\"%1\">").arg(theme);
        return qMakePair(open + elements + own + "</iconset>",
                         inside.isEmpty() ? QString() : open + kept + own + "</iconset>");
    };
    auto row = [](const QString& name, const QPair<QString, QString>& icon) {
        QTest::newRow(qPrintable(name)) << icon.first << icon.second;
    };
    // Every pair of states, one inside the bundle and one outside, and each alone.
    for (const char* kept : iconStates) {
        // Each state alone inside, each alone outside, then each of the 8 × 7 ordered pairs, for
        // 72 rows from this loop.
        row(QString("%1 alone inside").arg(kept), states({kept}, {}));
        row(QString("%1 alone outside").arg(kept), states({}, {kept}));
        for (const char* left : iconStates) {
            if (qstrcmp(kept, left) != 0)
                row(QString("%1 inside, %2 outside").arg(kept, left), states({kept}, {left}));
        }
    }
    // The normal-off state is inside and the normal-on state outside, with the icon's own text a
    // bundle picture.
    row("the sasview undo action", states({"normaloff"}, {"normalon"}, bundlePicture));
    row("two inside, two outside", states({"normaloff", "activeon"}, {"disabledoff", "selectedon"}));
    row("every state outside", states({}, {iconStates, iconStates + 8}));
    row("the icon's own text inside, a state outside", states({}, {"normalon"}, bundlePicture));
    row("the icon's own text outside, a state inside", states({"normaloff"}, {}, out));
    row("the icon-set text alone, inside",
        qMakePair(QString("<iconset>%1</iconset>").arg(bundlePicture),
                  QString("<iconset>%1</iconset>").arg(bundlePicture)));
    // With its only picture outside, the icon property is dropped.
    row("the icon-set text alone, outside", qMakePair(QString("<iconset>%1</iconset>").arg(out), QString()));
    // A theme name that matches no theme icon, beside a state inside and one outside.
    row("a theme icon of no theme with a state outside",
        states({"normaloff"}, {"normalon"}, QString(), "no-such-icon"));
    row("a theme icon of no theme, every state outside", states({}, {"normaloff"}, QString(), "no-such-icon"));
    // Designer's "." placeholder for normal-off and its own text are kept, and only the outside
    // normal-on state goes.
    row("Designer's placeholder beside a state outside",
        qMakePair(QString("<iconset><normaloff>.</normaloff><normalon>%1</normalon>.</iconset>").arg(out),
                  QString("<iconset><normaloff>.</normaloff>.</iconset>")));
}

void TestValueBounds::iconStatesOutsideTheBundleGoAlone()
{
    QFETCH(QString, icon);
    QFETCH(QString, expected);
    // Watches the directory of the outside picture, so any opening of red.png during the build or
    // the draw is recorded.
    FileOpenWatch watch(outside.path());
    QVERIFY(watch.isWatching());
    const auto withIcon = [](const QString& iconSet) {
        // An empty icon set gives a button with no icon property at all, which is what the
        // reference builds when the property goes whole.
        return form(item("QPushButton", "x", iconSet.isEmpty() ? QString() : propertyText("icon", iconSet)));
    };
    ZVKUiLoader loader;
    const std::unique_ptr<QWidget> built(buildForm(loader, withIcon(icon)));
    QVERIFY(built);
    const QIcon shown = built->findChild<QPushButton*>("x")->icon();
    // Asking for a 16-pixel pixmap makes the icon read any picture it would otherwise read only
    // when drawn, before the watch is checked.
    shown.pixmap(16);
    QCOMPARE(watch.opened(), QStringList());
    PlainFormLoader reference;
    // The plain loader builds the expected icon text, so the wanted icon is Qt's own build without
    // the outside states.
    const std::unique_ptr<QWidget> qts(buildForm(reference, withIcon(expected)));
    QVERIFY(qts);
    const QIcon wanted = qts->findChild<QPushButton*>("x")->icon();
    QCOMPARE(shown.isNull(), wanted.isNull());
    QCOMPARE(statesOf(shown), statesOf(wanted));
    // Comparing nullness, the states that hold pictures, and the drawn pixels checks that the icon
    // kept is the same as Qt's, not just that one exists.
    QCOMPARE(shown.pixmap(16).toImage(), wanted.pixmap(16).toImage());
}

int main(int argc, char** argv)
{
    // An unscaled display, so that the bounds in logical pixels are those in device pixels.
    qputenv("QT_FONT_DPI", "96");
    // The application is made after the variable is set, so the font setting is read when it
    // starts.
    QApplication app(argc, argv);
    TestValueBounds test;
    // Sets the source path that QFINDTESTDATA looks in, since main is written out here and does
    // not come from QTEST_MAIN.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_value_bounds.moc"
