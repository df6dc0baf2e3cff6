/*
 * Exercises ZVKSwitch, a checkable QAbstractButton drawn as a bar with a knob, together with the
 * QColor +, * and / operators the tests use. Synthetic mouse events come from the MouseEvents
 * helpers. The tests then read back the checked state, knobPosition() and colorPosition() (1 when
 * off, 0 when on once animations settle) and the order of button signals. A tap toggles through
 * the usual pressed, toggled, released, clicked sequence, while a drag moves the knob and settles
 * the state on release without clicked. Geometry tests recompute the bar from the widget size and
 * scan rendered pixels, and size-hint tests derive expected sizes from fontHeight() and the scale
 * property.
 */
#include "DisplayScale.h"
#include "MouseEvents.h"
#include "ZVKSwitch.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include <climits>

namespace {

// Press at from, cross the start-drag distance with one move, then move by the given offset, release.
void drag(QWidget* w, QPoint from, QPoint offset)
{
    // Adding 1 puts the first move just past the start-drag distance, along the sign of the offset
    // on each axis, so the gesture becomes a drag and the offset that follows is pure knob travel.
    const int startDistance = QApplication::startDragDistance() + 1;
    const QPoint started = from
        + QPoint(offset.x() ? (offset.x() > 0 ? startDistance : -startDistance) : 0,
                 offset.y() ? (offset.y() > 0 ? startDistance : -startDistance) : 0);
    pressAt(w, from);
    moveTo(w, started);
    moveTo(w, started + offset);
    // The release comes at the final point, so the knob's position there decides the state.
    releaseAt(w, started + offset);
}

// Records pressed, released, clicked and toggled in emission order, with the bool of clicked and
// toggled as 1 or 0, so tests compare whole sequences.
class SignalLog : public QObject {
public:
    explicit SignalLog(QAbstractButton* b)
    {
        connect(b, &QAbstractButton::pressed, this, [this] { names << "pressed"; });
        connect(b, &QAbstractButton::released, this, [this] { names << "released"; });
        connect(b, &QAbstractButton::clicked, this, [this](bool on) { names << QString("clicked %1").arg(on); });
        connect(b, &QAbstractButton::toggled, this, [this](bool on) { names << QString("toggled %1").arg(on); });
    }
    QStringList names;
};

} // namespace

class TestZVKSwitch : public QObject {
    Q_OBJECT
private slots:
    void newSwitch();
    void tapInsideToggles();
    void tapOutsideTheBar();
    void dragSettlesAtHalfway_data();
    void dragSettlesAtHalfway();
    void startDragDistance_data();
    void startDragDistance();
    void dragDirections_data();
    void dragDirections();
    void dragLeavesTheButtonUp();
    void readOnly();
    void animationFollowsState();
    void tinySwitchIgnoresInput();
    void knobStaysWithinTheBar_data();
    void knobStaysWithinTheBar();
    void sizeHints();
    void sizeHintOfAnyScale_data();
    void sizeHintOfAnyScale();
    void colourSum_data();
    void colourSum();
    void colourScale_data();
    void colourScale();
};

void TestZVKSwitch::newSwitch()
{
    ZVKSwitch s;
    QVERIFY(s.isCheckable());
    QVERIFY(!s.isChecked());
    QCOMPARE(s.knobPosition(), 1.0f);
    QCOMPARE(s.colorPosition(), 1.0f);
    QCOMPARE(s.fillColor(), QColor(255, 245, 60));
    QCOMPARE(s.backColor(), QColor(216, 216, 216));
    QCOMPARE(s.orientation(), Qt::Horizontal);
    QCOMPARE(s.switchStyle(), ZVKSwitch::OneSide);
    QCOMPARE(s.scale(), 1.0);
    QVERIFY(!s.isReadOnly());
    QVERIFY(!s.invertedAppearance());
    QCOMPARE(s.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(s.sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
}

void TestZVKSwitch::tapInsideToggles()
{
    ZVKSwitch s;
    s.resize(120, 40);
    SignalLog log(&s);
    // A tap anywhere on the bar toggles, whichever end it lands on: x = 60 turns the switch on and
    // x = 10 turns it off again. toggled comes between pressed and released, before clicked.
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(60, 20));
    QVERIFY(s.isChecked());
    QCOMPARE(log.names, QStringList({"pressed", "toggled 1", "released", "clicked 1"}));
    log.names.clear();
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(10, 20));
    QVERIFY(!s.isChecked());
    QCOMPARE(log.names, QStringList({"pressed", "toggled 0", "released", "clicked 0"}));
}

void TestZVKSwitch::tapOutsideTheBar()
{
    ZVKSwitch s;
    s.resize(200, 200); // bar 200 long, from y 66 to 133
    SignalLog log(&s);
    // With h__anim set to 0.7, a press above the bar must emit nothing, not even pressed, and
    // leave the state alone, while QTRY_COMPARE waits for knobPosition to return to 1.0.
    s.setProperty("h__anim", 0.7f);
    pressAt(&s, QPoint(100, 20));
    releaseAt(&s, QPoint(100, 20));
    QVERIFY(!s.isChecked());
    QVERIFY(log.names.isEmpty());
    // The knob heads back to the state's end.
    QTRY_COMPARE(s.knobPosition(), 1.0f);
}

void TestZVKSwitch::dragSettlesAtHalfway_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("checked");
    // Bar length 200: each pixel moves the knob by 2/200.
    QTest::newRow("exactly halfway checks") << 50 << true;
    // 50 pixels move the knob by 0.5, exactly halfway, which counts as on; 49 leave it at 0.51,
    // which settles off.
    QTest::newRow("short of halfway stays off") << 49 << false;
}

void TestZVKSwitch::dragSettlesAtHalfway()
{
    QFETCH(int, pixels);
    QFETCH(bool, checked);
    ZVKSwitch s;
    s.resize(200, 80);
    SignalLog log(&s);
    const int start = QApplication::startDragDistance() + 1;
    pressAt(&s, QPoint(40, 40));
    // The move across the start distance only begins the drag; knob travel counts from this point,
    // so the knob is still at 1.0.
    moveTo(&s, QPoint(40 + start, 40));
    QCOMPARE(s.knobPosition(), 1.0f);
    moveTo(&s, QPoint(40 + start + pixels, 40));
    QCOMPARE(s.knobPosition(), 1.0f - pixels / 100.0f);
    QCOMPARE(s.colorPosition(), 1.0f); // the colour waits for the release
    // A drag emits neither released nor clicked: the log holds pressed, plus toggled only when the
    // state changed.
    releaseAt(&s, QPoint(40 + start + pixels, 40));
    QCOMPARE(s.isChecked(), checked);
    QStringList expected{"pressed"};
    if (checked)
        expected << "toggled 1";
    QCOMPARE(log.names, expected);
}

void TestZVKSwitch::startDragDistance_data()
{
    QTest::addColumn<int>("extra");
    QTest::addColumn<bool>("tap");
    QTest::newRow("exactly the distance is a tap") << 0 << true;
    QTest::newRow("one pixel more is a drag") << 1 << false;
}

void TestZVKSwitch::startDragDistance()
{
    QFETCH(int, extra);
    QFETCH(bool, tap);
    ZVKSwitch s;
    s.resize(200, 80);
    SignalLog log(&s);
    // With a start distance of 10, for example, the first row ends 5 right and 5 up, 10 in all,
    // which is still a tap; the second row totals 11 and starts a drag that moves the knob too
    // little to toggle.
    const int distance = QApplication::startDragDistance() + extra;
    // Split over both axes: the distance is the sum of the two components.
    const QPoint end(40 + distance / 2, 40 - (distance - distance / 2));
    pressAt(&s, QPoint(40, 40));
    moveTo(&s, end);
    releaseAt(&s, end);
    QCOMPARE(s.isChecked(), tap);
    QCOMPARE(log.names.contains("clicked 1"), tap);
}

void TestZVKSwitch::dragDirections_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<ZVKSwitch::SwitchStyle>("style");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<bool>("checked");
    const QSize wide(300, 100), tall(100, 300);
    // Off means knob position 1. OneSide horizontal turns on when dragged right, inverted when
    // dragged left and vertical when dragged up; 120 pixels is well past halfway on these
    // 300-pixel bars.
    QTest::newRow("right turns on") << Qt::Horizontal << ZVKSwitch::OneSide << false << wide << QPoint(60, 50)
                                    << QPoint(120, 0) << true;
    QTest::newRow("left stays off") << Qt::Horizontal << ZVKSwitch::OneSide << false << wide << QPoint(200, 50)
                                    << QPoint(-120, 0) << false;
    QTest::newRow("inverted: left turns on")
        << Qt::Horizontal << ZVKSwitch::OneSide << true << wide << QPoint(200, 50) << QPoint(-120, 0) << true;
    QTest::newRow("inverted: right stays off")
        << Qt::Horizontal << ZVKSwitch::OneSide << true << wide << QPoint(60, 50) << QPoint(120, 0) << false;
    QTest::newRow("vertical: up turns on")
        << Qt::Vertical << ZVKSwitch::OneSide << false << tall << QPoint(50, 240) << QPoint(0, -120) << true;
    QTest::newRow("vertical: down stays off")
        << Qt::Vertical << ZVKSwitch::OneSide << false << tall << QPoint(50, 60) << QPoint(0, 120) << false;
    // In Center style, dragging toward the middle turns the switch on from either half and
    // dragging outward leaves it off; the vertical row drags the upper half down.
    QTest::newRow("center: left half towards the middle")
        << Qt::Horizontal << ZVKSwitch::Center << false << wide << QPoint(40, 50) << QPoint(80, 0) << true;
    QTest::newRow("center: right half towards the middle")
        << Qt::Horizontal << ZVKSwitch::Center << false << wide << QPoint(260, 50) << QPoint(-80, 0) << true;
    QTest::newRow("center: left half outwards")
        << Qt::Horizontal << ZVKSwitch::Center << false << wide << QPoint(120, 50) << QPoint(-80, 0) << false;
    QTest::newRow("center vertical: upper half down")
        << Qt::Vertical << ZVKSwitch::Center << false << tall << QPoint(50, 40) << QPoint(0, 80) << true;
}

void TestZVKSwitch::dragDirections()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(ZVKSwitch::SwitchStyle, style);
    QFETCH(bool, inverted);
    QFETCH(QSize, size);
    QFETCH(QPoint, from);
    QFETCH(QPoint, offset);
    QFETCH(bool, checked);
    ZVKSwitch s;
    // All three settings go through the property system, so the rows also check that these
    // properties can be written.
    s.setProperty("orientation", orientation);
    s.setProperty("switchStyle", QVariant::fromValue(style));
    s.setProperty("invertedAppearance", inverted);
    s.resize(size);
    drag(&s, from, offset);
    QCOMPARE(s.isChecked(), checked);
}

// After a drag the button is not left down, so no stray released() follows later.
void TestZVKSwitch::dragLeavesTheButtonUp()
{
    ZVKSwitch s;
    s.resize(300, 100);
    drag(&s, QPoint(60, 50), QPoint(120, 0));
    QVERIFY(s.isChecked());
    // QAbstractButton emits released when it is disabled while down, so a zero count after
    // setEnabled(false) confirms that the drag left isDown() false.
    QVERIFY(!s.isDown());
    QSignalSpy released(&s, &QAbstractButton::released);
    s.setEnabled(false);
    QCOMPARE(released.count(), 0);
}

void TestZVKSwitch::readOnly()
{
    ZVKSwitch s;
    s.resize(300, 100);
    s.setProperty("readOnly", true);
    QVERIFY(s.isReadOnly());
    SignalLog log(&s);
    // Read-only still emits pressed for a tap, but nothing toggles, no released or clicked
    // follows, and the button is left up.
    pressAt(&s, QPoint(150, 50));
    releaseAt(&s, QPoint(150, 50));
    QVERIFY(!s.isChecked());
    QCOMPARE(log.names, QStringList({"pressed"}));
    QVERIFY(!s.isDown());

    // A drag neither moves the knob nor toggles the switch, and click() is refused as well.
    drag(&s, QPoint(60, 50), QPoint(120, 0));
    QVERIFY(!s.isChecked());
    QCOMPARE(s.knobPosition(), 1.0f);
    s.click();
    QVERIFY(!s.isChecked());

    QSignalSpy released(&s, &QAbstractButton::released);
    s.setEnabled(false);
    QCOMPARE(released.count(), 0);
    s.setEnabled(true);

    // Programmatic changes still apply: setOn() and the checked property are not blocked by
    // read-only.
    s.setOn();
    QVERIFY(s.isChecked());
    s.setProperty("checked", false);
    QVERIFY(!s.isChecked());
}

void TestZVKSwitch::animationFollowsState()
{
    ZVKSwitch s;
    s.setChecked(true);
    // Checking animates both knob and colour toward 0; QTRY_COMPARE polls until each arrives,
    // within its default timeout.
    QTRY_COMPARE(s.knobPosition(), 0.0f);
    QTRY_COMPARE(s.colorPosition(), 0.0f);
    s.setOff();
    QTRY_COMPARE(s.knobPosition(), 1.0f);
    QTRY_COMPARE(s.colorPosition(), 1.0f);
}

void TestZVKSwitch::tinySwitchIgnoresInput()
{
    ZVKSwitch s;
    // At one pixel wide there is no bar to hit: a click emits nothing and grab() still returns a
    // pixmap.
    s.resize(1, 40);
    SignalLog log(&s);
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(0, 20));
    QVERIFY(!s.isChecked());
    QVERIFY(log.names.isEmpty());
    QVERIFY(!s.grab().isNull()); // paints nothing, and does not fail
}

void TestZVKSwitch::knobStaysWithinTheBar_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<ZVKSwitch::SwitchStyle>("style");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<float>("position");
    // Every combination is covered: 2 orientations × 2 styles × inverted or not × 5 knob
    // positions, 40 rows.
    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        for (const ZVKSwitch::SwitchStyle style : {ZVKSwitch::OneSide, ZVKSwitch::Center}) {
            for (const bool inverted : {false, true}) {
                for (const float position : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
                    QTest::addRow("%s, %s%s, knob at %.2f", orientation == Qt::Horizontal ? "horizontal" : "vertical",
                                  style == ZVKSwitch::OneSide ? "one side" : "center", inverted ? ", inverted" : "",
                                  double(position))
                        << orientation << style << inverted << position;
                }
            }
        }
    }
}

// Every pixel the switch paints lies on the bar, its outline included (antialiasing may touch one pixel
// more). The widget is its size hint with room beyond the bar's ends, where a knob past them would show;
// at the size hint itself the widget's edge would cut it off.
void TestZVKSwitch::knobStaysWithinTheBar()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(ZVKSwitch::SwitchStyle, style);
    QFETCH(bool, inverted);
    QFETCH(float, position);
    ZVKSwitch s;
    s.setOrientation(orientation);
    s.setSwitchStyle(style);
    s.setInvertedAppearance(inverted);
    const QSize room = orientation == Qt::Horizontal ? QSize(40, 0) : QSize(0, 40);
    s.resize(s.sizeHint() + room);
    // The position is written straight into h__anim before rendering.
    s.setProperty("h__anim", position);

    QImage image(s.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Rendering with DrawChildren alone, without the background, into a transparent image leaves
    // alpha 0 wherever the switch paints nothing.
    s.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    const bool horizontal = orientation == Qt::Horizontal;
    // The bar is recomputed from the widget: a length of 200 gives half = 100 - 2.5 = 97.5, a
    // half-thickness of 32.5 and an outline margin of max(1, 2.4375) / 2 + 1 ≈ 2.22 pixels around
    // it.
    const double length = horizontal ? qMin(s.width(), 3 * s.height()) : qMin(s.height(), 3 * s.width());
    const double half = length / 2 - length / 80;
    const double thick = half / 3;
    const double outline = qMax(1.0, half / 40) / 2 + 1;
    const QSizeF halfSize = horizontal ? QSizeF(half, thick) : QSizeF(thick, half);
    const QPointF centre(s.width() / 2.0, s.height() / 2.0);
    const QRectF bar = QRectF(centre - QPointF(halfSize.width(), halfSize.height()), 2 * halfSize)
                           .adjusted(-outline, -outline, outline, outline);
    int painted = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() == 0)
                continue;
            ++painted;
            // Each pixel is tested at its centre, x + 0.5 and y + 0.5, against the widened bar.
            outside += !bar.contains(QPointF(x + 0.5, y + 0.5));
        }
    }
    QVERIFY(painted > 0);
    QCOMPARE(outside, 0);
}

void TestZVKSwitch::sizeHints()
{
    ZVKSwitch s;
    // The hint is three bar heights by one bar height plus 4, where the bar height is 1.25 font
    // lines times scale, truncated. A 16-pixel line gives 20, hence 60×24; at scale 1.5 it gives
    // 30, hence 90×34. Vertical swaps the axes.
    const int h = int(fontHeight() * 1.25);
    QCOMPARE(s.sizeHint(), QSize(3 * h, h + 4));
    s.setProperty("scale", 1.5);
    const int scaled = int(fontHeight() * 1.5 * 1.25);
    QCOMPARE(s.sizeHint(), QSize(3 * scaled, scaled + 4));
    s.setOrientation(Qt::Vertical);
    QCOMPARE(s.sizeHint(), QSize(scaled + 4, 3 * scaled));
    const int m = qRound(10 * appScale());
    QCOMPARE(s.minimumSizeHint(), QSize(m, m));

    // A 16-pixel font line gives the documented sizes.
    QFont font = QApplication::font();
    // Font metrics depend on the font, so the documented sizes are checked only when fontHeight()
    // reports 16; the application font is restored afterwards either way.
    font.setPixelSize(13);
    const QFont saved = QApplication::font();
    QApplication::setFont(font);
    if (fontHeight() == 16) {
        ZVKSwitch fresh;
        QCOMPARE(fresh.sizeHint(), QSize(60, 24));
        fresh.setScale(1.5);
        QCOMPARE(fresh.sizeHint(), QSize(90, 34));
    }
    QApplication::setFont(saved);
}

void TestZVKSwitch::sizeHintOfAnyScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("height");
    // Huge scales cap the height at QWIDGETSIZE_MAX / 3, so the width of three heights stays a
    // legal widget size; negative and NaN scales give height 0, a 0×4 hint.
    QTest::newRow("past the largest widget") << 1e300 << QWIDGETSIZE_MAX / 3;
    QTest::newRow("the largest int") << double(INT_MAX) << QWIDGETSIZE_MAX / 3;
    QTest::newRow("below nothing") << -double(INT_MAX) << 0;
    QTest::newRow("not a number") << qQNaN() << 0;
}

// scale comes with server forms: the size hint is a size a widget can take, whatever it is.
void TestZVKSwitch::sizeHintOfAnyScale()
{
    QFETCH(double, scale);
    QFETCH(int, height);
    ZVKSwitch s;
    s.setScale(scale);
    QCOMPARE(s.sizeHint(), QSize(3 * height, height + 4));
}

void TestZVKSwitch::colourSum_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<QColor>("sum");
    // Channels add one by one and clamp at 255: 255 + 216, 245 + 216 and 60 + 216 all give 255.
    // Alpha adds the same way: 100 + 100 = 200.
    QTest::newRow("limited to white") << QColor(255, 245, 60) << QColor(216, 216, 216) << QColor(255, 255, 255);
    QTest::newRow("alpha adds too") << QColor(10, 20, 30, 100) << QColor(1, 2, 3, 100) << QColor(11, 22, 33, 200);
}

void TestZVKSwitch::colourSum()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(QColor, sum);
    const QColor result = a + b;
    QCOMPARE(result, sum);
    QCOMPARE(result.alpha(), sum.alpha());
}

void TestZVKSwitch::colourScale_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<double>("factor");
    QTest::addColumn<bool>("divide");
    QTest::addColumn<QColor>("expected");
    // Results are cut toward zero: 216 × 0.6 = 129.6 gives 129, and alpha 255 × 0.6 = 153. A
    // channel leaving 0..255, a negative factor or NaN gives an invalid QColor; 255 × 1.5 = 382.5
    // makes alpha leave that range.
    QTest::newRow("cut toward zero") << QColor(216, 216, 216) << 0.6 << false << QColor(129, 129, 129, 153);
    QTest::newRow("alpha past 255") << QColor(10, 10, 10) << 1.5 << false << QColor();
    QTest::newRow("negative factor") << QColor(10, 10, 10) << -1.0 << false << QColor();
    QTest::newRow("not a number") << QColor(10, 10, 10) << qQNaN() << false << QColor();
    QTest::newRow("transparent times 1.5") << QColor(100, 0, 20, 0) << 1.5 << false << QColor(150, 0, 30, 0);
    // Division truncates the same way: alpha 255 / 2 = 127.5 gives 127. Dividing by 0.5 doubles
    // alpha past 255, and dividing by zero gives an invalid colour.
    QTest::newRow("divided") << QColor(200, 100, 50, 255) << 2.0 << true << QColor(100, 50, 25, 127);
    QTest::newRow("divided by a fraction past 255") << QColor(200, 100, 50) << 0.5 << true << QColor();
    // Every channel here is an exact multiple of 49, so each quotient is a whole number: 49, 98,
    // 147 and 245 give 1, 2, 3 and 5.
    QTest::newRow("exact division stays exact") << QColor(49, 98, 147, 245) << 49.0 << true << QColor(1, 2, 3, 5);
    QTest::newRow("divided by zero") << QColor(0, 10, 10) << 0.0 << true << QColor();
}

void TestZVKSwitch::colourScale()
{
    QFETCH(QColor, colour);
    QFETCH(double, factor);
    QFETCH(bool, divide);
    QFETCH(QColor, expected);
    const QColor result = divide ? colour / factor : colour * factor;
    // Validity is checked first; channels and alpha are compared only when a valid result is
    // expected.
    QCOMPARE(result.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(result, expected);
        QCOMPARE(result.alpha(), expected.alpha());
    }
}

QTEST_MAIN(TestZVKSwitch)
#include "tst_zvkswitch.moc"
