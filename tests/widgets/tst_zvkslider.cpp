/*
 * Drives ZVKSlider through Qt Test: its defaults and child layout, how values, bounds and
 * precision snap to a grid, which signals fire and in what order, how the caption template is
 * filled, which buttons show, how the bar is painted and how presses on the bar turn into values.
 * Helpers in the anonymous namespace find the child named "bar" and the named ZVKButton children,
 * send mouse events across the bar's vertical middle, and read rendered pixels back from grab().
 * Most tests build a fresh slider on the stack. Painting and pointer tests show it and wait for
 * exposure first, so the bar has its laid-out width when pixels or positions are computed from it.
 */
#include "DisplayScale.h"
#include "MouseEvents.h"
#include "ShownWidget.h"
#include "ZVKButton.h"
#include "ZVKSlider.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QtTest>

#include <climits>

namespace {

QWidget* bar(ZVKSlider& s)
{
    // findChild searches all descendants by object name and returns nullptr when none matches.
    return s.findChild<QWidget*>("bar");
}

ZVKButton* button(ZVKSlider& s, const char* name)
{
    // The names are the button object names checked in form(): qt_pbMin, qt_pbMax, qt_pbDec,
    // qt_pbZero and qt_pbInc; any other name gives nullptr.
    return s.findChild<ZVKButton*>(name);
}

// Press and move across the middle of the bar, at x.
bool press(QWidget* bar, int x, Qt::MouseButtons held = Qt::LeftButton)
{
    // The y coordinate is half the bar's height, so only x selects the value; the tests below read
    // the returned bool as whether the bar accepted the press.
    return pressAt(bar, QPointF(x, bar->height() / 2), held);
}

bool move(QWidget* bar, int x, Qt::MouseButtons held)
{
    // Unlike press, the held buttons must be given: passing Qt::NoButton sends a hover move, which
    // pointerInput expects to leave the value alone.
    return moveTo(bar, QPointF(x, bar->height() / 2), held);
}

// The group box's own title: the caption shown above the bar.
QString shownCaption(const ZVKSlider& s)
{
    // The static_cast reaches QGroupBox::title(), the text actually shown, because
    // ZVKSlider::title() returns the template: in titleInsideBar, title() keeps "Level %v" while
    // this returns "Level 9".
    return static_cast<const QGroupBox&>(s).title();
}

// Which tenths of the bar's width are filled with the highlight colour, as a 10-character map.
QString fillMap(ZVKSlider& s)
{
    QWidget* b = bar(s);
    const QImage image = b->grab().toImage();
    const QColor highlight = s.palette().color(QPalette::Active, QPalette::Highlight);
    QString map;
    for (int i = 0; i < 10; ++i) {
        // Each sample sits at the centre of its tenth, on the middle row: for a bar 500 pixels
        // wide, i = 0 reads x = 25 and i = 9 reads x = 475. Only an exact match with the active
        // Highlight colour counts as '#'.
        const QColor c = image.pixelColor(int((i + 0.5) * b->width() / 10), b->height() / 2);
        map += c == highlight ? QLatin1Char('#') : QLatin1Char('.');
    }
    return map;
}

// Whether the bar shows nothing but its background.
bool barIsBlank(ZVKSlider& s)
{
    const QImage image = bar(s)->grab().toImage();
    // The centre pixel is taken as the background; any pixel that differs from it, whether fill,
    // outline or caption, fails the check and its position is logged through qWarning.
    const QColor background = image.pixelColor(image.width() / 2, image.height() / 2);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y) != background) {
                qWarning("pixel %d,%d drawn", x, y);
                return false;
            }
        }
    }
    return true;
}

} // namespace

// Each private slot is one Qt Test case; a slot named X_data supplies the rows X is run with, one
// QFETCH per column.
class TestZVKSlider : public QObject {
    Q_OBJECT
private slots:
    void newSlider();
    void form();
    void valueGrid_data();
    void valueGrid();
    void precisionRules_data();
    void precisionRules();
    void sameValueSignalsOnce();
    void signalOrderAndTruncation();
    void caption_data();
    void caption();
    void titleInsideBar();
    void zeroButton();
    void readOnlyHidesButtons();
    void stepButtonsCombineShowAndReadOnly();
    void buttonsStepAndClamp();
    void idSlots();
    void minimumAboveMaximum();
    void nonFiniteBoundsIgnored_data();
    void nonFiniteBoundsIgnored();
    void largeRange();
    void barFill_data();
    void barFill();
    void emptyRangeDrawsNothing();
    void rangeBeyondSinglePrecisionDrawsNothing();
    void captionOfAnyTitleSize_data();
    void captionOfAnyTitleSize();
    void pointerInput();
    void pressAlongTheBar_data();
    void pressAlongTheBar();
    void readOnlyAndDisabledPointer();
    void polishSizesTheBar();
    void layoutProperties();
};

void TestZVKSlider::newSlider()
{
    ZVKSlider s;
    // Defaults: range 0 to 255 at precision 1, both IDs -1 and From0 fill; the zero button starts
    // hidden, matching zeroButton's case of a range that starts at 0.
    QCOMPARE(s.value(), 0.0);
    QCOMPARE(s.minimum(), 0.0);
    QCOMPARE(s.maximum(), 255.0);
    QCOMPARE(s.precision(), 1.0);
    QCOMPARE(s.title(), QString());
    QCOMPARE(s.clickID(), -1);
    QCOMPARE(s.setID(), -1);
    QCOMPARE(s.barStyle(), ZVKSlider::From0);
    QCOMPARE(s.titleSize(), 0.5);
    QVERIFY(!s.isReadOnly());
    QVERIFY(s.isMinMaxShown());
    QVERIFY(s.isDecIncShown());
    QVERIFY(!s.isTitleInsideBar());
    QVERIFY(button(s, "qt_pbZero")->isHidden());
    QVERIFY(!button(s, "qt_pbInc")->isHidden());
    QCOMPARE(button(s, "qt_pbMin")->text(), QString("0"));
    QCOMPARE(button(s, "qt_pbMax")->text(), QString("255"));
    QCOMPARE(button(s, "qt_pbDec")->text(), QString("-"));
    QCOMPARE(button(s, "qt_pbInc")->text(), QString("+"));
}

void TestZVKSlider::form()
{
    ZVKSlider s;
    QCOMPARE(s.objectName(), QString("ZVKSlider"));
    QCOMPARE(s.size(), QSize(465, 81));
    QCOMPARE(s.alignment(), int(Qt::AlignCenter));
    auto* layout = s.findChild<QHBoxLayout*>("horizontalLayout");
    QVERIFY(layout);
    QCOMPARE(s.layout(), layout);
    QCOMPARE(layout->spacing(), 4);
    QCOMPARE(layout->contentsMargins(), QMargins(2, 2, 2, 2));
    // The bar sits second, between the min and max buttons, and is the only item with a stretch
    // factor (4), so it takes the spare width while the buttons keep their 45×45 minimum.
    const QStringList order{"qt_pbMin", "bar", "qt_pbMax", "qt_pbDec", "qt_pbZero", "qt_pbInc"};
    QCOMPARE(layout->count(), order.size());
    for (int i = 0; i < order.size(); ++i) {
        QCOMPARE(layout->itemAt(i)->widget()->objectName(), order.at(i));
        QCOMPARE(layout->stretch(i), i == 1 ? 4 : 0);
    }
    for (const char* name : {"qt_pbMin", "qt_pbMax", "qt_pbDec", "qt_pbZero", "qt_pbInc"}) {
        ZVKButton* b = button(s, name);
        QVERIFY2(b && b->parent() == &s, name);
        QCOMPARE(b->minimumSize(), QSize(45, 45));
        QCOMPARE(b->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(b->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        // Only the step buttons auto-repeat, starting after 500 ms, so holding one keeps stepping;
        // min, max and zero act once per click.
        const bool steps = qstrcmp(name, "qt_pbDec") == 0 || qstrcmp(name, "qt_pbInc") == 0;
        QCOMPARE(b->autoRepeat(), steps);
        if (steps)
            QCOMPARE(b->autoRepeatDelay(), 500);
    }
    QCOMPARE(bar(s)->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(bar(s)->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    // With mouse tracking on, the bar gets moves even when no button is held; pointerInput checks
    // that such moves change nothing.
    QVERIFY(bar(s)->hasMouseTracking());
}

void TestZVKSlider::valueGrid_data()
{
    QTest::addColumn<double>("precision");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("expected");
    // Values snap to the nearest multiple of the precision: 1.1 / 0.25 = 4.4 rounds to 4, giving
    // 1.0; 1.13 / 0.25 = 4.52 rounds to 5, giving 1.25.
    QTest::newRow("down to the quarter") << 0.25 << 0.0 << 255.0 << 1.1 << 1.0;
    QTest::newRow("up to the quarter") << 0.25 << 0.0 << 255.0 << 1.13 << 1.25;
    QTest::newRow("above maximum") << 0.25 << 0.0 << 255.0 << 300.0 << 255.0;
    QTest::newRow("below minimum") << 1.0 << -10.0 << 10.0 << -30.0 << -10.0;
    // Ties round toward +infinity rather than away from zero: 2.5 goes to 3, but -2.5 goes to -2.
    QTest::newRow("half goes up") << 1.0 << -10.0 << 10.0 << 2.5 << 3.0;
    QTest::newRow("negative half goes up") << 1.0 << -10.0 << 10.0 << -2.5 << -2.0;
    // The bounds snap too: 9.4 / 2 = 4.7 rounds to 5, so the maximum becomes 10 and the input 100
    // clamps to 10, above the 9.4 that was given.
    QTest::newRow("range put on the grid") << 2.0 << 1.0 << 9.4 << 100.0 << 10.0;
}

void TestZVKSlider::valueGrid()
{
    QFETCH(double, precision);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, input);
    QFETCH(double, expected);
    ZVKSlider s;
    s.setPrecision(precision);
    s.setMinimum(minimum);
    s.setMaximum(maximum);
    s.setValue(input);
    QCOMPARE(s.value(), expected);
    // Resetting to 0 first makes the property write a real change, so it shows that
    // setProperty("value") goes through the same snapping and clamping as setValue.
    s.setValue(0.0);
    s.setProperty("value", input);
    QCOMPARE(s.value(), expected);
}

void TestZVKSlider::precisionRules_data()
{
    QTest::addColumn<double>("precision");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("decText");
    QTest::addColumn<QString>("incText");
    // Caption decimals follow the precision: 0.5 and 0.1 give one place ("2.0"), 0.25 gives two
    // ("2.00") and whole steps give none. Rejected precisions keep the previous 1.0 and leave the
    // step buttons as plain "-" and "+".
    QTest::newRow("negative used by magnitude") << -0.5 << 0.5 << "2.0"
                                                << "-0.5"
                                                << "+0.5";
    QTest::newRow("zero ignored") << 0.0 << 1.0 << "2"
                                  << "-"
                                  << "+";
    QTest::newRow("a tenth") << 0.1 << 0.1 << "2.0"
                             << "-0.1"
                             << "+0.1";
    QTest::newRow("a quarter") << 0.25 << 0.25 << "2.00"
                               << "-0.25"
                               << "+0.25";
    QTest::newRow("whole") << 1.0 << 1.0 << "2"
                           << "-1"
                           << "+1";
    // A third would need endless places, so the caption stops at eight, while the button labels
    // show six significant digits, as QString::number's default 'g' format prints them.
    QTest::newRow("eight decimals at most") << 1.0 / 3 << 1.0 / 3 << "2.00000000"
                                            << "-0.333333"
                                            << "+0.333333";
    // At 1e-7 the caption shows no decimals at all, while the button labels switch to exponent
    // form.
    QTest::newRow("below a millionth") << 1e-7 << 1e-7 << "2"
                                       << "-1e-07"
                                       << "+1e-07";
    QTest::newRow("not a number ignored") << qQNaN() << 1.0 << "2"
                                          << "-"
                                          << "+";
    QTest::newRow("infinity ignored") << qInf() << 1.0 << "2"
                                      << "-"
                                      << "+";
    QTest::newRow("minus infinity ignored") << -qInf() << 1.0 << "2"
                                            << "-"
                                            << "+";
    // 255 / 1e-320 is far beyond the largest double, so no count of such steps over the default
    // range can be held; the setter is expected to keep 1.0.
    QTest::newRow("too fine for the range ignored") << 1e-320 << 1.0 << "2"
                                                    << "-"
                                                    << "+";
}

void TestZVKSlider::precisionRules()
{
    QFETCH(double, precision);
    QFETCH(double, expected);
    QFETCH(QString, caption);
    QFETCH(QString, decText);
    QFETCH(QString, incText);
    ZVKSlider s;
    s.setTitle("%v");
    s.setValue(2);
    // The value is set before the precision, so the caption shows 2 reformatted with the new
    // precision's decimals.
    s.setPrecision(precision);
    QCOMPARE(s.precision(), expected);
    // updateCaption() is called before the shown title is read, so the check does not depend on
    // setPrecision having refreshed it.
    s.updateCaption();
    QCOMPARE(shownCaption(s), caption);
    QCOMPARE(button(s, "qt_pbDec")->text(), decText);
    QCOMPARE(button(s, "qt_pbInc")->text(), incText);
}

void TestZVKSlider::sameValueSignalsOnce()
{
    ZVKSlider s;
    QSignalSpy changed(&s, qOverload<double>(&ZVKSlider::valueChanged));
    s.setValue(5);
    // 5.2 snaps back to 5 at precision 1, which is already the value, so there is no second
    // signal.
    s.setValue(5.2);
    QCOMPARE(changed.count(), 1);
    // Changing the title re-emits valueChanged with the unchanged value, and so does moving the
    // title inside the bar.
    s.setTitle("Level");
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().at(0).toDouble(), 5.0);
    s.setTitleInsideBar(true);
    QCOMPARE(changed.count(), 3);
}

void TestZVKSlider::signalOrderAndTruncation()
{
    ZVKSlider s;
    s.setPrecision(0.1);
    s.setMinimum(-10);
    s.setMaximum(10);
    s.setClickID(4);
    QStringList log;
    connect(&s, qOverload<double>(&ZVKSlider::valueChanged), &s, [&](double v) { log << QString("d %1").arg(v); });
    connect(&s, qOverload<int>(&ZVKSlider::valueChanged), &s, [&](int v) { log << QString("i %1").arg(v); });
    connect(&s, qOverload<int, double>(&ZVKSlider::valueChangedID), &s,
            [&](int id, double v) { log << QString("id %1 d %2").arg(id).arg(v); });
    connect(&s, qOverload<int, int>(&ZVKSlider::valueChangedID), &s,
            [&](int id, int v) { log << QString("id %1 i %2").arg(id).arg(v); });
    // -2.7 is already on the 0.1 grid. The int overloads get it truncated toward zero (-2, not
    // -3), and the order is double, int, then the two ID overloads carrying clickID 4.
    s.setValue(-2.7);
    QCOMPARE(log, QStringList({"d -2.7", "i -2", "id 4 d -2.7", "id 4 i -2"}));
}

void TestZVKSlider::caption_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("precision");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("caption");
    QTest::newRow("half step") << "%v" << 0.5 << 2.0 << "2.0";
    // 1.1 first snaps to 1.0, then prints with the two places a quarter step needs.
    QTest::newRow("quarter step") << "%v" << 0.25 << 1.1 << "1.00";
    QTest::newRow("every place replaced") << "%v of %v" << 1.0 << 7.0 << "7 of 7";
    // %v is matched case-sensitively and every occurrence is replaced; a title without it passes
    // through unchanged.
    QTest::newRow("case sensitive") << "%V" << 1.0 << 7.0 << "%V";
    QTest::newRow("no placeholder") << "Downloading: 1 MiB" << 1.0 << 7.0 << "Downloading: 1 MiB";
}

void TestZVKSlider::caption()
{
    QFETCH(QString, title);
    QFETCH(double, precision);
    QFETCH(double, value);
    QFETCH(QString, caption);
    ZVKSlider s;
    s.setPrecision(precision);
    s.setValue(value);
    // The title property must read back as the template itself, not the filled-in caption.
    s.setProperty("title", title);
    QCOMPARE(s.title(), title);
    QCOMPARE(s.property("title").toString(), title);
    QCOMPARE(shownCaption(s), caption);
}

void TestZVKSlider::titleInsideBar()
{
    ZVKSlider s;
    s.setTitle("Level %v");
    s.setValue(9);
    s.setProperty("titleInsideBar", true);
    // While the caption is inside the bar, the group box's own title is empty; the template is
    // kept in title() and is filled in again once the flag is cleared.
    QCOMPARE(shownCaption(s), QString());
    QCOMPARE(s.title(), QString("Level %v"));
    s.setTitleInsideBar(false);
    QCOMPARE(shownCaption(s), QString("Level 9"));
}

void TestZVKSlider::zeroButton()
{
    ZVKSlider s;
    ZVKButton* zero = button(s, "qt_pbZero");
    // The zero button shows only while the minimum is below 0, the maximum is above it and the
    // slider is not read-only: -10..255 shows it, while 0..255 and -10..-5 hide it.
    s.setMinimum(-10);
    QVERIFY(!zero->isHidden());
    QCOMPARE(button(s, "qt_pbMin")->text(), QString("-10"));
    s.setMinimum(0);
    QVERIFY(zero->isHidden());
    s.setMaximum(-5);
    s.setMinimum(-10);
    QVERIFY(zero->isHidden());
    s.setMaximum(5);
    QVERIFY(!zero->isHidden());
    QCOMPARE(button(s, "qt_pbMax")->text(), QString("5"));
    // Read-only overrides the range: widening to -20 while read-only keeps the button hidden, and
    // clearing read-only brings it back with no further change to the bounds.
    s.setReadOnly(true);
    QVERIFY(zero->isHidden());
    s.setMinimum(-20);
    QVERIFY(zero->isHidden());
    s.setReadOnly(false);
    QVERIFY(!zero->isHidden());
}

void TestZVKSlider::readOnlyHidesButtons()
{
    ZVKSlider s;
    s.setReadOnly(true);
    QVERIFY(s.isReadOnly());
    // Read-only hides only the step buttons; min and max stay until setShowMinMax(false), which
    // hides both whatever the read-only state.
    QVERIFY(button(s, "qt_pbDec")->isHidden());
    QVERIFY(button(s, "qt_pbInc")->isHidden());
    QVERIFY(!button(s, "qt_pbMin")->isHidden());
    // Slots still set the value; that is how the download progress is shown.
    s.setValue(100);
    QCOMPARE(s.value(), 100.0);

    s.setShowMinMax(false);
    QVERIFY(button(s, "qt_pbMin")->isHidden());
    QVERIFY(button(s, "qt_pbMax")->isHidden());
    s.setShowMinMax(true);
    QVERIFY(!button(s, "qt_pbMax")->isHidden());
}

void TestZVKSlider::stepButtonsCombineShowAndReadOnly()
{
    ZVKSlider s;
    ZVKButton* dec = button(s, "qt_pbDec");
    // The step buttons are visible only when they are shown and the slider is not read-only:
    // clearing read-only cannot bring them back while they are hidden, and showing them cannot
    // while read-only.
    s.setShowDecInc(false);
    QVERIFY(dec->isHidden());
    s.setReadOnly(false);
    QVERIFY(dec->isHidden());
    s.setReadOnly(true);
    s.setShowDecInc(true);
    QVERIFY(dec->isHidden());
    s.setReadOnly(false);
    QVERIFY(!dec->isHidden());
    QVERIFY(!button(s, "qt_pbInc")->isHidden());
}

void TestZVKSlider::buttonsStepAndClamp()
{
    ZVKSlider s;
    s.setPrecision(0.5);
    s.setMinimum(-2);
    s.setMaximum(2);
    QSignalSpy changed(&s, qOverload<double>(&ZVKSlider::valueChanged));
    // + steps by one precision: 0 becomes 0.5.
    button(s, "qt_pbInc")->click();
    QCOMPARE(s.value(), 0.5);
    button(s, "qt_pbMax")->click();
    QCOMPARE(s.value(), 2.0);
    changed.clear();
    // At the maximum, + clamps to the same 2.0, and an unchanged value emits nothing.
    button(s, "qt_pbInc")->click();
    QCOMPARE(s.value(), 2.0);
    QCOMPARE(changed.count(), 0);
    button(s, "qt_pbDec")->click();
    QCOMPARE(s.value(), 1.5);
    button(s, "qt_pbMin")->click();
    QCOMPARE(s.value(), -2.0);
    // Zero lies inside -2..2 here, so its button is shown and clicking it sets 0.
    button(s, "qt_pbZero")->click();
    QCOMPARE(s.value(), 0.0);
}

void TestZVKSlider::idSlots()
{
    ZVKSlider s;
    // ID slots act only when the given id equals setID(); with the default -1, id 5 is ignored and
    // id -1 applies.
    s.setValueID(5, 3);
    QCOMPARE(s.value(), 0.0);
    s.setValueID(-1, 3);
    QCOMPARE(s.value(), 3.0);

    s.setSetID(5);
    s.setClickID(9); // routes the emitted signals only
    s.setValueID(9, 4.0);
    QCOMPARE(s.value(), 3.0);
    s.setValueID(5, 4.0);
    QCOMPARE(s.value(), 4.0);
    s.setMinimumID(5, -8);
    // Id 4 does not match 5, so the maximum stays at the default 255.
    s.setMaximumID(4, 1000);
    QCOMPARE(s.minimum(), -8.0);
    QCOMPARE(s.maximum(), 255.0);
    s.setMaximumID(5, 100.0);
    QCOMPARE(s.maximum(), 100.0);
    s.setReadOnlyID(6, true);
    QVERIFY(!s.isReadOnly());
    s.setReadOnlyID(5, true);
    QVERIFY(s.isReadOnly());
    s.setShowMinMaxID(5, false);
    QVERIFY(!s.isMinMaxShown());
    // disableID and enableID follow the same id rule for the enabled state.
    s.disableID(4);
    QVERIFY(s.isEnabled());
    s.disableID(5);
    QVERIFY(!s.isEnabled());
    s.enableID(5);
    QVERIFY(s.isEnabled());
}

void TestZVKSlider::minimumAboveMaximum()
{
    ZVKSlider s;
    s.setMaximum(10);
    // A minimum above the maximum is stored as given. The value 0 then ends at 10 rather than 20,
    // and 15 also lands on 10, so the maximum wins when the bounds conflict.
    s.setMinimum(20);
    QCOMPARE(s.minimum(), 20.0);
    QCOMPARE(s.value(), 10.0);
    s.setValue(15);
    QCOMPARE(s.value(), 10.0);
}

void TestZVKSlider::nonFiniteBoundsIgnored_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<double>("bound");
    QTest::newRow("minimum not a number") << "minimum" << qQNaN();
    QTest::newRow("minimum minus infinity") << "minimum" << -qInf();
    QTest::newRow("maximum infinity") << "maximum" << qInf();
    QTest::newRow("maximum not a number") << "maximum" << qQNaN();
    // 1e308 is finite, but 1e308 / 0.1 = 1e309 exceeds the largest double, so it cannot be counted
    // in steps of this test's 0.1 precision and is refused like infinity.
    QTest::newRow("maximum leaving the doubles on the grid") << "maximum" << 1e308;
}

// A server's diff sets the bounds as properties: one that is refused leaves the range and the operator's
// input as they were.
void TestZVKSlider::nonFiniteBoundsIgnored()
{
    QFETCH(QString, property);
    QFETCH(double, bound);
    ZVKSlider s;
    s.resize(300, 60);
    s.setPrecision(0.1);
    s.setMinimum(-10);
    s.setMaximum(10);
    s.setValue(2);
    QSignalSpy changed(&s, qOverload<double>(&ZVKSlider::valueChanged));
    // toLatin1() supplies the char* name that setProperty needs; the temporary QByteArray lives
    // until the end of the full expression.
    s.setProperty(property.toLatin1().constData(), bound);
    QCOMPARE(s.minimum(), -10.0);
    QCOMPARE(s.maximum(), 10.0);
    QCOMPARE(s.value(), 2.0);
    QCOMPARE(button(s, "qt_pbMin")->text(), QString("-10"));
    QCOMPARE(button(s, "qt_pbMax")->text(), QString("10"));
    QCOMPARE(changed.count(), 0);

    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    // A press at x = width, past the last pixel, shows that the range is still -10..10: the value
    // clamps to the old maximum 10 and the change is signalled.
    QVERIFY(press(bar(s), bar(s)->width()));
    QCOMPARE(s.value(), 10.0);
    QCOMPARE(changed.last().at(0).toDouble(), 10.0);
}

// A download of several GiB on the progress bar: sizes beyond 2^31 keep their value.
void TestZVKSlider::largeRange()
{
    ZVKSlider s;
    s.setReadOnly(true);
    s.setMaximum(5e9);
    QCOMPARE(s.maximum(), 5e9);
    // The int overload cannot carry 3e9, so it receives INT_MAX rather than a wrapped number,
    // while value() keeps the full double.
    QSignalSpy whole(&s, qOverload<int>(&ZVKSlider::valueChanged));
    s.setValue(3e9);
    QCOMPARE(s.value(), 3e9);
    QCOMPARE(whole.last().at(0).toInt(), INT_MAX);
}

void TestZVKSlider::barFill_data()
{
    QTest::addColumn<ZVKSlider::BarStyle>("style");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("map");
    // From0 fills between zero and the value: on -100..100, zero sits at 50% and 40 at 70%, so
    // tenths 5 and 6 fill.
    QTest::newRow("from zero, positive") << ZVKSlider::From0 << -100.0 << 100.0 << 40.0 << ".....##...";
    QTest::newRow("from zero, negative") << ZVKSlider::From0 << -100.0 << 100.0 << -40.0 << "...##.....";
    // When zero lies outside the range, the fill starts at the end nearest zero: the minimum for
    // 10..20 (0% to 50%) and the maximum for -20..-10 (50% to 100%).
    QTest::newRow("from zero, range above zero") << ZVKSlider::From0 << 10.0 << 20.0 << 15.0 << "#####.....";
    QTest::newRow("from zero, range below zero") << ZVKSlider::From0 << -20.0 << -10.0 << -15.0 << ".....#####";
    // MinToValue fills 0% to 70% (seven tenths); MaxToValue fills 70% to 100% (three).
    QTest::newRow("minimum to value") << ZVKSlider::MinToValue << -100.0 << 100.0 << 40.0 << "#######...";
    QTest::newRow("maximum to value") << ZVKSlider::MaxToValue << -100.0 << 100.0 << 40.0 << ".......###";
}

void TestZVKSlider::barFill()
{
    QFETCH(ZVKSlider::BarStyle, style);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, value);
    QFETCH(QString, map);
    ZVKSlider s;
    s.resize(600, 100);
    // The style is written through the property system and read back through barStyle(), so each
    // row also checks that the property round-trips.
    s.setProperty("barStyle", QVariant::fromValue(style));
    s.setMinimum(minimum);
    s.setMaximum(maximum);
    s.setValue(value);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    QCOMPARE(s.barStyle(), style);
    QCOMPARE(fillMap(s), map);
}

void TestZVKSlider::emptyRangeDrawsNothing()
{
    ZVKSlider s;
    s.resize(600, 100);
    s.setMinimum(5);
    // At precision 1, 5.2 snaps to 5, leaving an empty 5..5 range, for which the bar paints
    // neither fill nor outline.
    s.setMaximum(5.2);
    QCOMPARE(s.maximum(), 5.0);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    QVERIFY(barIsBlank(s));
}

void TestZVKSlider::rangeBeyondSinglePrecisionDrawsNothing()
{
    ZVKSlider s;
    s.resize(600, 100);
    s.setTitleInsideBar(true);
    s.setTitle("%v");
    // ±1e300 lies far outside single precision (about ±3.4e38); the test expects a wholly blank
    // bar, the caption inside it included.
    s.setMinimum(-1e300);
    s.setMaximum(1e300);
    s.setValue(1e299);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    QVERIFY(barIsBlank(s));
}

void TestZVKSlider::captionOfAnyTitleSize_data()
{
    QTest::addColumn<double>("titleSize");
    QTest::addColumn<bool>("drawn");
    // Any positive titleSize, however huge, is expected to draw the caption; a negative size or
    // NaN draws no text.
    QTest::newRow("half the bar") << 0.5 << true;
    QTest::newRow("whole bar") << 1.0 << true;
    // A caption larger than the bar is drawn as large as the bar, whatever it costs to draw larger.
    QTest::newRow("a thousand times the bar") << 1000.0 << true;
    QTest::newRow("larger than any font") << 1e30 << true;
    QTest::newRow("nothing left for the text") << -1e30 << false;
    QTest::newRow("not a number") << qQNaN() << false;
}

// The caption drawn inside the bar, with titleSize as a server's form may set it.
void TestZVKSlider::captionOfAnyTitleSize()
{
    QFETCH(double, titleSize);
    QFETCH(bool, drawn);
    ZVKSlider s;
    s.resize(600, 100);
    s.setTitle("88");
    s.setTitleInsideBar(true);
    s.setProperty("titleSize", titleSize);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    const QImage image = bar(s)->grab().toImage();
    const QColor text = s.palette().color(QPalette::Active, QPalette::Text);
    bool textSeen = false;
    // Only the middle half in x and all rows but two at the top and bottom are scanned for an
    // exact Text-colour pixel; the scan stops at the first one found.
    for (int x = image.width() / 4; x < image.width() * 3 / 4 && !textSeen; ++x) {
        for (int y = 2; y < image.height() - 2 && !textSeen; ++y)
            textSeen = image.pixelColor(x, y) == text;
    }
    QCOMPARE(textSeen, drawn);
}

void TestZVKSlider::pointerInput()
{
    ZVKSlider s;
    // The fixed 300-pixel width fixes the pixel-to-value mapping; the check after showing confirms
    // the layout kept it.
    bar(s)->setFixedWidth(300);
    QVERIFY(shownAt(s, {800, 100}));
    QCOMPARE(bar(s)->width(), 300);

    QVERIFY(press(bar(s), 150));
    QCOMPARE(s.value(), 128.0); // 127.5 goes up
    QVERIFY(press(bar(s), 0));
    QCOMPARE(s.value(), 0.0);
    // Moves with the left button held drag the value: x = 60 maps to 60 / 299 × 255 ≈ 51.2, which
    // snaps to 51; x = 400 lies past the bar and clamps to 255.
    QVERIFY(move(bar(s), 60, Qt::LeftButton));
    QCOMPARE(s.value(), 51.0);
    QVERIFY(move(bar(s), 400, Qt::LeftButton));
    QCOMPARE(s.value(), 255.0);
    // Hovering (the bar tracks the mouse) is taken but changes nothing.
    QVERIFY(move(bar(s), 30, Qt::NoButton));
    QCOMPARE(s.value(), 255.0);
}

void TestZVKSlider::pressAlongTheBar_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("precision");
    QTest::addColumn<int>("x");
    QTest::addColumn<double>("value");
    // The bar is 300 pixels wide: its pixels 0 to 299 span the range from end to end.
    QTest::newRow("first pixel") << 0.0 << 255.0 << 1.0 << 0 << 0.0;
    QTest::newRow("last pixel reaches the maximum") << 0.0 << 255.0 << 1.0 << 299 << 255.0;
    // Pixel x maps to minimum + x / 299 × (maximum - minimum): x = 298 gives 298 / 299 × 255 ≈
    // 254.1, which snaps to 254, and x = 299 gives the maximum exactly.
    QTest::newRow("next to last") << 0.0 << 255.0 << 1.0 << 298 << 254.0;
    QTest::newRow("middle") << 0.0 << 255.0 << 1.0 << 150 << 128.0;
    // These rows check that the last pixel still reaches the maximum with a negative range at 0.1
    // steps and with a fine 0.001 grid.
    QTest::newRow("last pixel, negative range") << -10.0 << -2.0 << 0.1 << 299 << -2.0;
    QTest::newRow("last pixel, fine grid") << -1.0 << 1.0 << 0.001 << 299 << 1.0;
}

void TestZVKSlider::pressAlongTheBar()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, precision);
    QFETCH(int, x);
    QFETCH(double, value);
    ZVKSlider s;
    s.setPrecision(precision);
    s.setMinimum(minimum);
    s.setMaximum(maximum);
    bar(s)->setFixedWidth(300);
    QVERIFY(shownAt(s, {800, 100}));
    QVERIFY(press(bar(s), x));
    // The check allows half a step either way, so any result that snaps to the expected grid point
    // passes; on failure it prints the value received.
    QVERIFY2(qAbs(s.value() - value) < precision / 2, qPrintable(QString::number(s.value())));
}

void TestZVKSlider::readOnlyAndDisabledPointer()
{
    ZVKSlider s;
    bar(s)->setFixedWidth(300);
    QVERIFY(shownAt(s, {800, 100}));
    s.setValue(10);

    s.setReadOnly(true);
    QVERIFY(press(bar(s), 150)); // consumed
    // Read-only swallows presses and drags alike, and the value stays at 10.
    QVERIFY(move(bar(s), 200, Qt::LeftButton));
    QCOMPARE(s.value(), 10.0);

    s.setReadOnly(false);
    s.disable();
    QVERIFY(!press(bar(s), 150)); // passed on to the bar, which takes no input while disabled
    QCOMPARE(s.value(), 10.0);
    s.enable();
    // After enable(), the same press at the middle works again and gives 128.
    QVERIFY(press(bar(s), 150));
    QCOMPARE(s.value(), 128.0);
}

void TestZVKSlider::polishSizesTheBar()
{
    ZVKSlider s;
    // The bar's minimum size is expected to equal preferredIconSize(2.0, &s) after polishing and
    // again after a font change, so a 40-pixel font must widen it past 80 pixels.
    s.ensurePolished();
    QCOMPARE(bar(s)->minimumSize(), preferredIconSize(2.0, &s));
    QFont big = s.font();
    big.setPixelSize(40);
    s.setFont(big);
    QCOMPARE(bar(s)->minimumSize(), preferredIconSize(2.0, &s));
    QVERIFY(bar(s)->minimumWidth() > 80);
}

void TestZVKSlider::layoutProperties()
{
    ZVKSlider s;
    QCOMPARE(s.spacing(), 4);
    // spacing and minimumButtonSize are passed on to the layout and to each of the five buttons,
    // and the properties read back the values set.
    s.setProperty("spacing", 9);
    QCOMPARE(s.findChild<QHBoxLayout*>("horizontalLayout")->spacing(), 9);
    QCOMPARE(s.minimumButtonSize(), QSize(45, 45));
    s.setProperty("minimumButtonSize", QSize(60, 50));
    for (const char* name : {"qt_pbMin", "qt_pbMax", "qt_pbDec", "qt_pbZero", "qt_pbInc"})
        QCOMPARE(button(s, name)->minimumSize(), QSize(60, 50));
    QCOMPARE(s.property("minimumButtonSize").toSize(), QSize(60, 50));
}

QTEST_MAIN(TestZVKSlider)
#include "tst_zvkslider.moc"
