// Renders each widget in its states and checks what the operator would see. With ZV_SHOT_DIR set, the
// renderings are also written there as PNG contact sheets, one per widget class, for a person to look at.
#include "ZVKButton.h"
#include "ZVKClock.h"
#include "ZVKGraphic.h"
#include "ZVKLight.h"
#include "ZVKSlider.h"
#include "ZVKSwitch.h"
#include "ZVKTabBar.h"
#include "ZVKTabWidget.h"
#include "ZVKThermometer.h"

#include "DisplayScale.h"
#include "PlotProbe.h"
#include "ShotFile.h"
#include "ShownWidget.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// The widget as a screen of the given device pixel ratio shows it: ratio 2 doubles every pixel.
QImage renderAt(QWidget& w, qreal ratio)
{
    // The pixmap holds every physical pixel, e.g. 320 by 320 for a 160 by 160 widget at ratio 2;
    // with its device pixel ratio set, render() paints in the widget's own coordinates and Qt
    // scales them up.
    QPixmap pixmap(w.size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // render() leaves untouched areas as they were, so the pixmap is filled with the window colour
    // first; otherwise those pixels would hold uninitialised data.
    pixmap.fill(w.palette().color(QPalette::Window));
    w.render(&pixmap);
    QImage image = pixmap.toImage();
    // Setting the ratio back to 1 makes the image report its physical size and lets pixelColor()
    // take physical coordinates. It also makes a painter draw it pixel for pixel, so the @2x sheet
    // is not shrunk back to logical size.
    image.setDevicePixelRatio(1);
    return image;
}

// Labelled renderings, written as one sheet per device pixel ratio: <name>@1x.png and <name>@2x.png.
class ContactSheet {
public:
    // The widget as it shows now, rendered at both ratios.
    void add(const QString& label, QWidget& w) { shots.append({label, {renderAt(w, 1), renderAt(w, 2)}}); }
    // A picture that is the same at any ratio.
    void add(const QString& label, const QImage& image) { shots.append({label, {image, image}}); }
    // Writes the same shots twice, as an @1x and an @2x sheet, each laid out on its own.
    void save(const QString& name) const
    {
        for (int ratio : {1, 2})
            saveAt(name, ratio);
    }

private:
    // Lays the shots out left to right in rows, as label above image, then paints them onto one
    // image and saves it.
    void saveAt(const QString& name, int ratio) const
    {
        // An empty path means this sheet is not to be written, and the layout and painting are
        // skipped.
        const QString path = shotPath(QStringLiteral("%1@%2x.png").arg(name).arg(ratio));
        if (path.isEmpty())
            return;
        // Rows of at most about 1000 pixels, so that a viewer shows the pixels unscaled.
        const int labelHeight = 18, gap = 12, rowLimit = 1000;
        // The label's width counts as well, so a label wider than its image widens the cell
        // instead of being clipped.
        const QFontMetrics metrics(QApplication::font());
        QList<QRect> places;
        int x = gap, y = gap, rowHeight = 0, width = 0;
        for (const auto& shot : shots) {
            // Index 0 holds the 1x rendering and index 1 the 2x one, so ratio minus one picks the
            // matching image.
            const QImage& image = shot.second.at(ratio - 1);
            const int w = qMax(image.width(), metrics.horizontalAdvance(shot.first));
            // A new row starts only when the cell is not already the first in its row. A cell
            // wider than the limit, e.g. 1200 pixels, therefore still gets a row of its own.
            // Example: two 500 pixel cells give 12 + 500 + 12 = 524, then 524 + 500 > 1000, so the
            // second cell wraps.
            if (x > gap && x + w > rowLimit) {
                x = gap;
                y += rowHeight + gap;
                rowHeight = 0;
            }
            places.append(QRect(x, y, w, labelHeight + image.height()));
            x += w + gap;
            // The width tracks the right edge plus the trailing gap, so the sheet keeps a margin
            // on the right as it does on the left.
            width = qMax(width, x);
            rowHeight = qMax(rowHeight, labelHeight + image.height());
        }
        // The height is the last row's top, plus that row's height, plus a bottom margin of one
        // gap.
        QImage sheet(width, y + rowHeight + gap, QImage::Format_ARGB32);
        // A fixed light grey ground, so transparent pixels in a picture, such as a marker's
        // corners, show the same in every sheet.
        sheet.fill(QColor(236, 236, 236));
        QPainter p(&sheet);
        for (int i = 0; i < shots.size(); ++i) {
            const QRect& place = places.at(i);
            // The label is centred over the full cell width, which is the wider of the image and
            // the label.
            p.drawText(QRect(place.x(), place.y(), place.width(), labelHeight), Qt::AlignCenter, shots.at(i).first);
            p.drawImage(place.x(), place.y() + labelHeight, shots.at(i).second.at(ratio - 1));
        }
        // The painter is ended before saving, so the image is no longer being painted on when it
        // is written.
        p.end();
        // Inside this void helper a failed save returns early and marks the running test as
        // failed.
        QVERIFY(sheet.save(path));
    }

    // Each shot's label and its two renderings, at index 0 for ratio 1 and index 1 for ratio 2,
    // kept in the order added, which is also the order drawn.
    QList<QPair<QString, QVector<QImage>>> shots;
};

// Unlike renderAt, grab() uses the ratio of the widget's own screen, and the result keeps it.
QImage render(QWidget& w)
{
    return w.grab().toImage();
}

// What the widget paints itself, on a transparent ground.
QImage paintedOnly(QWidget& w)
{
    // Premultiplied ARGB filled with transparency: every pixel the widget leaves alone keeps alpha
    // 0.
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Only DrawChildren is passed, without DrawWindowBackground, so the palette's window colour is
    // not laid down. Only what the widget and its children paint themselves becomes opaque;
    // disabledLooks counts exactly those pixels.
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A palette whose disabled group is one colour throughout.
QPalette disabledIn(const QColor& c)
{
    // Starting from the application palette keeps the active and inactive groups identical in both
    // palettes, so two palettes made here differ only in their disabled group.
    QPalette palette = QApplication::palette();
    // Every role from 0 up to NColorRoles minus one is set, so no disabled colour is left from the
    // application palette.
    for (int role = 0; role < QPalette::NColorRoles; ++role)
        palette.setColor(QPalette::Disabled, QPalette::ColorRole(role), c);
    return palette;
}

// The column type of the disabledLooks data, hence the metatype declaration below.
enum class Face { Switch, Lamp, Clock, Thermometer, SliderBar };

// The widget in a state that shows its colours, and the part of it that a face test looks at.
struct FaceUnderTest {
    // Each case sets a fixed size and a state. It also writes the animated h__ properties straight
    // to the end values of that state, so the first picture already shows the target and no
    // animation has to be waited for.
    explicit FaceUnderTest(Face face)
    {
        switch (face) {
        case Face::Switch: {
            auto* s = new ZVKSwitch;
            s->resize(120, 44);
            s->setChecked(true);
            // h__anim places the knob, since switchFaces shows 0.5 as half way, and h__anim_s the
            // colour. 0 is where setOn's animations end, as the QTRY checks in switchFaces show.
            s->setProperty("h__anim", 0.0f);
            s->setProperty("h__anim_s", 0.0f);
            widget.reset(s);
            break;
        }
        case Face::Lamp: {
            auto* l = new ZVKLight;
            l->resize(160, 160);
            l->setLevel(80);
            // A double, as the lamp's s_anim(double) slot takes. The switch, clock and thermometer
            // take floats.
            l->setProperty("h__anim", 80.0);
            widget.reset(l);
            break;
        }
        case Face::Clock: {
            auto* c = new ZVKClock;
            c->resize(340, 170);
            c->setTime(QTime(13, 5));
            // 5/60 of a turn is 2π/12 ≈ 0.524 rad for the minute hand. Hour 13 lies at 1/12 of a
            // turn on a twelve hour dial, the same angle, as clockFaces checks.
            c->setProperty("h__anim0", float(5 / 60.0 * 2 * M_PI));
            c->setProperty("h__anim1", float(1 / 12.0 * 2 * M_PI));
            widget.reset(c);
            break;
        }
        case Face::Thermometer: {
            auto* t = new ZVKThermometer;
            t->resize(120, 300);
            t->setValue(21);
            t->setProperty("h__anim", 21.0f);
            widget.reset(t);
            break;
        }
        case Face::SliderBar: {
            auto* s = new ZVKSlider;
            s->resize(465, 81);
            s->setMaximum(100);
            s->setValue(64);
            widget.reset(s);
            // Face tests look only at the slider's child named "bar", not at its buttons or
            // labels. If no such child exists, findChild gives nullptr and the check below falls
            // back to the whole widget.
            part = s->findChild<QWidget*>("bar");
            break;
        }
        }
        if (!part)
            part = widget.get();
        widget->show();
    }
    // Owns the widget; part points either to it or into its children, so part is valid only while
    // widget lives.
    std::unique_ptr<QWidget> widget;
    // Never null after construction: either the named child or the widget itself.
    QWidget* part = nullptr;
};

} // namespace

// Lets QTest::addColumn and QFETCH carry a Face value in the test data.
Q_DECLARE_METATYPE(Face)

namespace {

// A blue channel more than 60 above red, whatever green is; e.g. (40, 80, 200) passes since 200 >
// 100.
bool isBluish(const QColor& c)
{
    return c.blue() > c.red() + 60;
}

// Red more than 60 above blue, whatever green is, so orange and yellow also count as warm.
bool isWarm(const QColor& c)
{
    return c.red() > c.blue() + 60;
}

// Green must beat red and blue each by more than 60; e.g. (60, 180, 100) passes, while (60, 180,
// 130) fails on blue.
bool greenDominates(const QColor& c)
{
    return c.green() > c.red() + 60 && c.green() > c.blue() + 60;
}

// Red must beat green and blue each by more than 60, so a yellow with high green does not count.
bool redDominates(const QColor& c)
{
    return c.red() > c.green() + 60 && c.red() > c.blue() + 60;
}

bool isYellowish(const QColor& c)
{
    // Absolute bounds rather than margins: red and green both above 180 and blue below 140.
    return c.red() > 180 && c.green() > 180 && c.blue() < 140;
}

bool isNeutral(const QColor& c)
{
    // Only adjacent channels are compared, so red and blue may differ by up to 30. E.g. (200, 214,
    // 228) is neutral: both differences are 14, though red and blue differ by 28.
    return qAbs(c.red() - c.green()) < 16 && qAbs(c.green() - c.blue()) < 16;
}

} // namespace

// Qt Test runs each private slot as one test function, in declaration order.
class TestWidgetFaces : public QObject {
    Q_OBJECT
private slots:
    void buttonStates();
    void sliderFaces();
    void switchFaces();
    void markerPictures();
    void lightFaces();
    void lampPictures();
    void clockFaces();
    void thermometerFaces();
    void oneFamily();
    void tabWidgetFaces();
    void graphicFaces();
    // Supplies the rows for disabledLooks by Qt Test's _data naming; disabledLooks runs once per
    // row.
    void disabledLooks_data();
    void disabledLooks();
    void disabledSheet();
};

void TestWidgetFaces::buttonStates()
{
    ContactSheet sheet;
    QWidget panel;
    ZVKButton b(&panel);
    // Animation off, so each state's colour is already painted at the next render without waiting.
    b.setAnimated(false);
    b.setText("Pump");
    b.resize(140, 90);
    // The button fills its 140 by 90 panel, so the face point below is taken in the button's own
    // coordinates.
    QVERIFY(shownAt(panel, {140, 90}));
    const QPoint face(70, 14); // above the text, inside the face

    QImage gray = render(b);
    QVERIFY(isNeutral(gray.pixelColor(face)));
    sheet.add("Gray", b);

    b.setStateYes();
    const QImage yes = render(b);
    QVERIFY(greenDominates(yes.pixelColor(face)));
    sheet.add("Yes", b);

    b.setStateNo();
    const QImage no = render(b);
    QVERIFY(redDominates(no.pixelColor(face)));
    sheet.add("No", b);

    // QTest presses at the widget's centre by default. While held the face shows the yellowish
    // down colour, and after the release the No colour returns.
    QTest::mousePress(&b, Qt::LeftButton);
    const QImage down = render(b);
    QVERIFY(isYellowish(down.pixelColor(face)));
    sheet.add("held", b);
    QTest::mouseRelease(&b, Qt::LeftButton);
    QVERIFY(redDominates(render(b).pixelColor(face)));

    // Captured for the sheet only; enabling again lets the icon shots show the normal face.
    b.disable();
    sheet.add("disabled", b);
    b.enable();

    b.setIcon(QIcon(":/icons/connected.png"));
    b.setIconSize(QSize(32, 32));
    b.setStateYes();
    sheet.add("icon, text under", b);
    // The wider, lower size gives the text room beside the icon.
    b.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b.resize(180, 60);
    sheet.add("icon, text beside", b);
    sheet.save("zvkbutton");
}

// Only the showing is verified here; each rendering goes to the sheet for a person to judge.
void TestWidgetFaces::sliderFaces()
{
    ContactSheet sheet;
    ZVKSlider s;
    s.setTitle("Dimmer %v %");
    s.setMaximum(100);
    s.setValue(64);
    QVERIFY(shownAt(s, {465, 81}));
    sheet.add("0..100 at 64", s);

    // The range and step are changed on the same widget, so its later renderings show how it
    // follows such changes after being shown.
    s.setMinimum(-50);
    s.setMaximum(50);
    s.setValue(-20);
    s.setPrecision(0.5);
    sheet.add("-50..50 at -20, step 0.5", s);

    s.setValue(30);
    sheet.add("-50..50 at 30", s);

    ZVKSlider inside;
    inside.setTitle("%v");
    inside.setTitleInsideBar(true);
    inside.setShowDecInc(false);
    inside.setValue(120);
    QVERIFY(shownAt(inside, {465, 81}));
    sheet.add("caption in the bar", inside);

    // A read-only bar without the min/max and step buttons, its caption written out in full.
    ZVKSlider progress;
    progress.setReadOnly(true);
    progress.setShowMinMax(false);
    progress.setShowDecInc(false);
    progress.setMaximum(4096);
    progress.setValue(1500);
    progress.setTitle("Downloading: 1.5 KiB / 4.0 KiB");
    QVERIFY(shownAt(progress, {465, 81}));
    sheet.add("read-only progress", progress);
    sheet.save("zvkslider");
}

// A new switch is off, and both ends of the bar must render in a neutral colour.
void TestWidgetFaces::switchFaces()
{
    ContactSheet sheet;
    ZVKSwitch s;
    QVERIFY(shownAt(s, {120, 44}));
    const QPoint leftEnd(20, 22), rightEnd(100, 22);

    const QImage off = render(s);
    QVERIFY(isNeutral(off.pixelColor(leftEnd)));
    QVERIFY(isNeutral(off.pixelColor(rightEnd)));
    sheet.add("off", s);

    s.setOn();
    // setOn animates. QTRY_COMPARE polls until knob and colour both reach 0.0, the on position, or
    // fails after its timeout.
    QTRY_COMPARE(s.knobPosition(), 0.0f);
    QTRY_COMPARE(s.colorPosition(), 0.0f);
    const QImage on = render(s);
    QVERIFY(isYellowish(on.pixelColor(rightEnd))); // the knob, in the fill colour
    QVERIFY(!isNeutral(on.pixelColor(leftEnd))); // the bar, tinted by the fill colour
    sheet.add("on", s);

    // Only the knob is moved; the colour stays at the on end.
    s.setProperty("h__anim", 0.5f);
    sheet.add("knob half way", s);

    // Inverted, the on knob sits at the left end, so the fill colour is checked there instead.
    s.setInvertedAppearance(true);
    s.setProperty("h__anim", 0.0f);
    const QImage inverted = render(s);
    QVERIFY(isYellowish(inverted.pixelColor(leftEnd)));
    sheet.add("on, inverted", s);
    s.setInvertedAppearance(false);

    s.setSwitchStyle(ZVKSwitch::Center);
    sheet.add("center, on", s);
    s.setOff();
    // Off drives both positions to 1.0, the opposite end to on.
    QTRY_COMPARE(s.knobPosition(), 1.0f);
    QTRY_COMPARE(s.colorPosition(), 1.0f);
    sheet.add("center, off", s);

    ZVKSwitch vertical;
    vertical.setOrientation(Qt::Vertical);
    vertical.resize(44, 120);
    vertical.setChecked(true);
    QTRY_COMPARE(vertical.knobPosition(), 0.0f);
    QTRY_COMPARE(vertical.colorPosition(), 0.0f);
    const QImage up = render(vertical);
    // (22, 20) is the horizontal left end (20, 22) with x and y swapped, near the top, where the
    // on knob of a vertical switch sits.
    QVERIFY(isYellowish(up.pixelColor(22, 20)));
    sheet.add("vertical, on", vertical);
    sheet.save("zvkswitch");

    // At the size hint, where the widget's edges lie close to the bar's ends: the knob at both ends, in
    // each style and orientation, enabled and disabled.
    ContactSheet ends;
    // Two orientations times two styles times enabled or not times two ends makes 16 switches.
    // Each is a fresh local, rendered into the sheet and destroyed within its iteration.
    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        for (const ZVKSwitch::SwitchStyle style : {ZVKSwitch::OneSide, ZVKSwitch::Center}) {
            for (const bool enabled : {true, false}) {
                // 0.0 is labelled on and 1.0 off, matching the knob positions that setOn and
                // setOff reach above.
                for (const float position : {0.0f, 1.0f}) {
                    ZVKSwitch end;
                    end.setOrientation(orientation);
                    end.setSwitchStyle(style);
                    end.setEnabled(enabled);
                    end.resize(end.sizeHint());
                    end.setProperty("h__anim", position);
                    end.setProperty("h__anim_s", position);
                    // E.g. a vertical, centre style, disabled switch at 1.0 gets the label "vert.
                    // center off, disabled".
                    ends.add(QString("%1%2%3%4")
                                 .arg(orientation == Qt::Horizontal ? "" : "vert. ")
                                 .arg(style == ZVKSwitch::OneSide ? "" : "center ")
                                 .arg(position == 0.0f ? "on" : "off")
                                 .arg(enabled ? "" : ", disabled"),
                             end);
                }
            }
        }
    }
    ends.save("zvkswitch-ends");
}

void TestWidgetFaces::markerPictures()
{
    ContactSheet sheet;
    for (const char* name : {"connected", "disconnected", "invisible"}) {
        // A resource that cannot be loaded gives a null image of size 0 by 0, so the size check
        // below fails for it.
        const QImage marker(QString(":/icons/%1.png").arg(name));
        QCOMPARE(marker.size(), QSize(16, 16));
        // Drawn, not blank: some pixels are opaque, and the corners stay clear.
        int opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                opaque += marker.pixelColor(x, y).alpha() > 200;
        // More than 30 of the 256 pixels must be nearly opaque, with alpha above 200.
        QVERIFY2(opaque > 30, name);
        QCOMPARE(marker.pixelColor(0, 0).alpha(), 0);
        // Six times larger with FastTransformation, so each marker pixel becomes a sharp 6 by 6
        // block.
        sheet.add(name, marker.scaled(96, 96, Qt::KeepAspectRatio, Qt::FastTransformation));
    }
    sheet.save("markers");
}

void TestWidgetFaces::lightFaces()
{
    ContactSheet sheet;
    ZVKLight light;
    QVERIFY(shownAt(light, {160, 160}));
    // On the ring: the top (the middle of the range), its lower left end and its lower right end.
    const QPoint top(80, 12), lowLeft(35, 128), lowRight(125, 128);

    const QImage off = render(light);
    QCOMPARE(off.pixelColor(top), QColor(216, 216, 216));
    QCOMPARE(off.pixelColor(lowLeft), QColor(216, 216, 216));
    // The gap at the bottom of the ring shows the widget's window colour.
    QCOMPARE(off.pixelColor(80, 150), light.palette().color(QPalette::Window)); // the gap
    sheet.add("off", light);

    light.setLevel(60);
    // The shown level animates towards the set level; QTRY_COMPARE waits until it arrives.
    QTRY_COMPARE(light.shownLevel(), 60.0);
    const QImage dimmed = render(light);
    // At 60 the ring is lit from its start past the middle: the lower left end and the top, at 50,
    // are yellowish, while the lower right end, at 100, stays unlit grey.
    QVERIFY(isYellowish(dimmed.pixelColor(lowLeft)));
    QVERIFY(isYellowish(dimmed.pixelColor(top)));
    QCOMPARE(dimmed.pixelColor(lowRight), QColor(216, 216, 216));
    sheet.add("dimmed to 60", light);

    light.setLevel(100);
    QTRY_COMPARE(light.shownLevel(), 100.0);
    const QImage on = render(light);
    QVERIFY(isYellowish(on.pixelColor(lowRight)));
    // The halo's rays reach beyond the glass, where the unlit lamp leaves the background.
    QVERIFY(on.pixelColor(46, 69).blue() < off.pixelColor(46, 69).blue() - 20);
    sheet.add("on", light);

    // Paints as if half way through an animation, at 30, while the level stays 100. The property
    // is set back to 100 before the other icon types are captured.
    light.setProperty("h__anim", 30.0);
    sheet.add("animating, at 30", light);
    light.setProperty("h__anim", 100.0);

    light.setIconType(ZVKLight::LED);
    sheet.add("LED, on", light);
    light.setIconType(ZVKLight::Spot);
    sheet.add("spot, on", light);
    light.setLevel(0);
    QTRY_COMPARE(light.shownLevel(), 0.0);
    sheet.add("spot, off", light);

    light.setIconType(ZVKLight::Bulb);
    light.setBinary(true);
    // Binary mode starts from the level of 0 left by the spot shot, so the shown level stays at 0.
    QTRY_COMPARE(light.shownLevel(), 0.0);
    const QImage binaryOff = render(light);
    // A plain circle: the ring's inside is the background.
    QCOMPARE(binaryOff.pixelColor(lowLeft), light.palette().color(QPalette::Window));
    sheet.add("binary, off", light);
    // In binary mode a click turns the lamp fully on, to a shown level of 100.
    light.click();
    QTRY_COMPARE(light.shownLevel(), 100.0);
    sheet.add("binary, on", light);

    ZVKLight coloured;
    coloured.setFillColor(QColor(90, 200, 90));
    coloured.setBackColor(QColor(60, 60, 60));
    coloured.setAngleShift(45);
    coloured.setBarSize(15);
    coloured.resize(160, 160);
    coloured.setLevel(50);
    QTRY_COMPARE(coloured.shownLevel(), 50.0);
    sheet.add("green, thin ring, 50", coloured);

    ZVKLight large;
    large.resize(160, 160);
    large.setIconType(ZVKLight::LED);
    large.setLevel(80);
    QTRY_COMPARE(large.shownLevel(), 80.0);
    const QImage doubled = renderAt(large, 2);
    QCOMPARE(doubled.size(), QSize(320, 320));
    // lowLeft doubled is (70, 256): the same ring spot in the 320 by 320 picture.
    QVERIFY(isYellowish(doubled.pixelColor(lowLeft * 2)));
    sheet.add("LED at 80", large);
    light.setBinary(false);
    light.setLevel(40);
    QTRY_COMPARE(light.shownLevel(), 40.0);
    // Rendered at 1x and smoothly shrunk to 48 by 48, to show the lamp as it would look as a small
    // icon.
    sheet.add("small, 40", renderAt(light, 1).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    sheet.save("zvklight");
}

void TestWidgetFaces::lampPictures()
{
    const struct {
        const char* name;
        int side;
        bool wire;
    } sets[] = {{"bulb", 280, true}, {"led", 287, true}, {"spot", 1280, false}};
    ContactSheet sheet;
    for (const auto& set : sets) {
        for (const char* layer : {"0", "100", "w", "h"}) {
            // The two-argument arg() fills %1 with the set's name and %2 with the layer.
            const QString path = QString(":/icons/light_%1_%2.png").arg(set.name, layer);
            const QImage image(path);
            // Comparing as QByteArray compares the text, not the pointers. A set without a "w"
            // layer must have no such resource, and the size and pixel checks are skipped for it.
            if (QByteArray(layer) == "w" && !set.wire) {
                QVERIFY2(image.isNull(), qPrintable(path));
                continue;
            }
            QCOMPARE(image.size(), QSize(set.side, set.side));
            // Each layer on a transparent ground.
            QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
            QVERIFY2(image.pixelColor(set.side / 2, set.side / 2).alpha() > 0, qPrintable(path));
            sheet.add(QString("%1 %2").arg(set.name, layer),
                      image.scaled(140, 140, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
    }
    sheet.save("lamp-layers");
}

void TestWidgetFaces::clockFaces()
{
    ContactSheet sheet;
    ZVKClock clock;
    QVERIFY(shownAt(clock, {340, 170}));
    // A clock that was never set shows 00:00.
    sheet.add("new, 00:00", clock);

    clock.setTime(QTime(13, 5));
    // Both hands sit at 1/12 of a turn for 13:05: hour 13 is 1 on the twelve hour dial, and 5
    // minutes are 5/60 = 1/12.
    QTRY_VERIFY(qAbs(clock.hourHandAngle() - float(1 / 12.0 * 2 * M_PI)) < 1e-5f);
    QTRY_VERIFY(qAbs(clock.minuteHandAngle() - float(1 / 12.0 * 2 * M_PI)) < 1e-5f);
    // Kept for the tint count after the sheet is saved.
    const QImage afternoon = render(clock);
    sheet.add("13:05", clock);

    clock.setTime(QTime(7, 7));
    // For 07:07 the hour hand must stand exactly at 7/12 of a turn, ≈ 3.665 rad, within 1e-5. The
    // seven minutes add nothing to it.
    QTRY_VERIFY(qAbs(clock.hourHandAngle() - float(7 / 12.0 * 2 * M_PI)) < 1e-5f);
    QTRY_VERIFY(qAbs(clock.minuteHandAngle() - float(7 / 60.0 * 2 * M_PI)) < 1e-5f);
    sheet.add("07:07, no minute number", clock);

    clock.setTime(QTime(21, 45));
    QTRY_VERIFY(qAbs(clock.minuteHandAngle() - float(45 / 60.0 * 2 * M_PI)) < 1e-5f);
    const QImage doubled = renderAt(clock, 2);
    // 340 by 170 at ratio 2 gives 680 by 340 physical pixels.
    QCOMPARE(doubled.size(), QSize(680, 340));
    sheet.add("21:45", clock);

    ZVKClock small;
    small.resize(160, 80);
    small.setTime(QTime(9, 30));
    QTRY_VERIFY(qAbs(small.minuteHandAngle() - float(30 / 60.0 * 2 * M_PI)) < 1e-5f);
    sheet.add("small, 09:30", small);
    sheet.save("zvkclock");

    // The selection's tinted disc sits on the selected number only: "13" at one o'clock on the outer
    // ring of the hours dial, which is the left half.
    auto tinted = [](const QColor& c) { return c.blue() > c.red() + 30 && c.blue() > c.green() + 30; };
    int tintedRight = 0, tintedLeft = 0;
    // Each tinted pixel counts for the left half when x is below half the width, otherwise for the
    // right half. Both halves must hold more than 20.
    for (int y = 0; y < afternoon.height(); ++y)
        for (int x = 0; x < afternoon.width(); ++x)
            if (tinted(afternoon.pixelColor(x, y)))
                (x < afternoon.width() / 2 ? tintedLeft : tintedRight)++;
    QVERIFY(tintedLeft > 20);
    QVERIFY(tintedRight > 20);
}

void TestWidgetFaces::thermometerFaces()
{
    ContactSheet sheet;
    ZVKThermometer t;
    QVERIFY(shownAt(t, {120, 300}));
    // The bulb's centre, a point in the tube just above the bulb and one near the top of the scale.
    const QPoint bulb(60, 273), lowTube(60, 240), highTube(66, 25);

    const QImage zero = render(t);
    QVERIFY(isNeutral(zero.pixelColor(bulb)));
    sheet.add("0", t);

    // At −30 the bulb and lower tube turn bluish, while the top of the scale is not filled.
    t.setValue(-30);
    QTRY_COMPARE(t.shownValue(), -30.0f);
    const QImage cold = render(t);
    QVERIFY(isBluish(cold.pixelColor(bulb)));
    QVERIFY(isBluish(cold.pixelColor(lowTube)));
    QVERIFY(!isBluish(cold.pixelColor(highTube)));
    sheet.add("-30", t);

    t.setValue(30);
    QTRY_COMPARE(t.shownValue(), 30.0f);
    const QImage warm = render(t);
    // At 30 the liquid turns warm but still does not reach the top point; only 50, the full scale,
    // does.
    QVERIFY(isWarm(warm.pixelColor(bulb)));
    QVERIFY(!isWarm(warm.pixelColor(highTube)));
    sheet.add("30", t);

    t.setValue(50);
    QTRY_COMPARE(t.shownValue(), 50.0f);
    const QImage full = render(t);
    QVERIFY(isWarm(full.pixelColor(highTube)));
    sheet.add("50, full", t);

    t.setValue(-50);
    QTRY_COMPARE(t.shownValue(), -50.0f);
    sheet.add("-50, empty", t);

    t.setValue(15);
    // Set right after setValue(15), so the picture shows the liquid at 5 on its way to 15.
    t.setProperty("h__anim", 5.0f);
    sheet.add("animating at 5", t);

    ZVKThermometer wide;
    // The scale, 0 to 250, and the value range, 20 to 200, are set separately here.
    wide.setGradMinimum(0);
    wide.setGradMaximum(250);
    wide.setMinimum(20);
    wide.setMaximum(200);
    wide.setValue(180);
    wide.resize(200, 260);
    QTRY_COMPARE(wide.shownValue(), 180.0f);
    sheet.add("0..250 at 180, wide", wide);

    ZVKThermometer narrow;
    narrow.resize(60, 150);
    narrow.setValue(-12);
    QTRY_COMPARE(narrow.shownValue(), -12.0f);
    // At ratio 2 the 60 by 150 thermometer is rendered as 120 by 300 pixels, the default
    // thermometer's size at 1x.
    const QImage big = renderAt(narrow, 2);
    QCOMPARE(big.size(), QSize(120, 300));
    sheet.add("60x150 at -12", narrow);

    ZVKThermometer tiny;
    tiny.resize(30, 16);
    // A size this small is captured to show what the widget draws when its face cannot fit.
    sheet.add("too small: outline", tiny);
    sheet.save("zvkthermometer");
}

// The new widgets beside the button, slider and switch, as a form would hold them.
void TestWidgetFaces::oneFamily()
{
    QWidget form;
    // The grid and every widget are children of form, so all of them go when form leaves scope.
    auto* grid = new QGridLayout(&form);
    auto* button = new ZVKButton(&form);
    button->setText("Pump");
    button->setStateYes();
    auto* slider = new ZVKSlider(&form);
    slider->setTitle("Dimmer %v %");
    slider->setMaximum(100);
    slider->setValue(60);
    auto* toggle = new ZVKSwitch(&form);
    toggle->setChecked(true);
    auto* light = new ZVKLight(&form);
    light->setLevel(60);
    auto* clock = new ZVKClock(&form);
    clock->setTime(QTime(6, 30));
    auto* thermometer = new ZVKThermometer(&form);
    thermometer->setValue(21);
    grid->addWidget(button, 0, 0);
    grid->addWidget(toggle, 0, 1);
    grid->addWidget(slider, 1, 0, 1, 2);
    grid->addWidget(light, 2, 0);
    grid->addWidget(clock, 2, 1);
    // The thermometer spans all three rows of the third column, beside the button and switch, the
    // slider across two columns, and the lamp and clock.
    grid->addWidget(thermometer, 0, 2, 3, 1);
    QVERIFY(shownAt(form, {720, 420}));
    // The sheet is taken only after the lamp, thermometer and clock have finished animating to
    // their set values. For 06:30 the minute hand is at 30/60 of a turn, π rad.
    QTRY_COMPARE(light->shownLevel(), 60.0);
    QTRY_COMPARE(thermometer->shownValue(), 21.0f);
    QTRY_VERIFY(qAbs(clock->minuteHandAngle() - float(30 / 60.0 * 2 * M_PI)) < 1e-5f);
    ContactSheet sheet;
    sheet.add("a form", form);
    sheet.save("family");
}

// More tabs than fit, at the top while dragged and at the left; the sheet's name carries the display
// scale, so that runs at 96 and 192 dpi keep their own.
void TestWidgetFaces::tabWidgetFaces()
{
    ContactSheet sheet;
    ZVKTabWidget tabs;
    const QStringList rooms{"Hall", "Kitchen", "Living room", "Bedroom", "Bathroom", "Garage", "Garden", "Cellar"};
    for (const QString& room : rooms) {
        auto* page = new QLabel(room + " controls");
        page->setAlignment(Qt::AlignCenter);
        // addTab makes the tab widget own each label page.
        tabs.addTab(page, room);
    }
    auto* bar = qobject_cast<ZVKTabBar*>(tabs.tabBar());
    const double scale = appScale(&tabs);
    // The logical size is scaled by the display scale, so runs at both scales show the same
    // layout.
    QVERIFY(shownAt(tabs, {qRound(360 * scale), qRound(160 * scale)}));
    QVERIFY(bar->isWide());
    sheet.add("top, at the start", tabs);

    QWindow* window = tabs.windowHandle();
    // tabs is the top-level window, so the bar's geometry in tabs' coordinates is also in window
    // coordinates. y is the bar's middle row.
    const int y = bar->geometry().center().y();
    // How far the bar reaches past the widget. E.g. a 900 pixel bar in a 360 pixel widget gives
    // 540: a press at x 350, a move to 80, then to −190.
    const int hidden = bar->width() - tabs.width();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(tabs.width() - 10, y));
    QTest::mouseMove(window, QPoint(tabs.width() - 10 - hidden / 2, y));
    sheet.add("top, dragged half way", tabs);
    // Half way through, tabs are hidden on both sides, so both arrows must be at least partly
    // visible.
    QVERIFY(bar->startArrowOpacity() > 0 && bar->endArrowOpacity() > 0);
    QTest::mouseMove(window, QPoint(tabs.width() - 10 - hidden, y));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(tabs.width() - 10 - hidden, y));
    // After the release the bar has moved left by exactly what it hid, so its end meets the
    // widget's right edge.
    QCOMPARE(bar->offset(), -hidden);
    sheet.add("top, at the end", tabs);

    // The last of the eight tabs is chosen, captured while the bar is at its end.
    tabs.setCurrentIndex(7);
    sheet.add("top, last tab chosen", tabs);

    // At the left, where the eight tabs do not fit either: dragged up to the last one.
    tabs.setTabPosition(QTabWidget::West);
    tabs.resize(qRound(360 * scale), qRound(300 * scale));
    // Moving the tabs to the left side resets the bar's offset to 0, and it must still be wide at
    // the new height.
    QTRY_COMPARE(bar->offset(), 0);
    QTRY_VERIFY(bar->isWide());
    sheet.add("left, at the start", tabs);
    const int x = bar->geometry().center().x();
    // The same drag upwards: below is how far the vertical bar reaches past the bottom edge.
    const int below = bar->height() - tabs.height();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(x, tabs.height() - 10));
    QTest::mouseMove(window, QPoint(x, tabs.height() - 10 - below / 2));
    sheet.add("left, dragged half way", tabs);
    QTest::mouseMove(window, QPoint(x, tabs.height() - 10 - below));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(x, tabs.height() - 10 - below));
    QCOMPARE(bar->offset(), -below);
    sheet.add("left, at the end", tabs);
    // The display scale is rounded into the name, so at 96 dpi the sheet is "scale1" and at 192
    // dpi "scale2".
    sheet.save(QString("zvktabwidget-scale%1").arg(qRound(scale)));
}

// A plot of two variables while its points arrive, with the spinner, and once both are complete.
void TestWidgetFaces::graphicFaces()
{
    ContactSheet sheet;
    ZVKGraphic plot;
    // Two variables; graphicDone below is called with the names before '='.
    plot.setVariables({"t1=Boiler", "t2=Return"});
    const double scale = appScale(&plot);
    QVERIFY(shownAt(plot, {qRound(480 * scale), qRound(320 * scale)}));
    plot.reset();
    // 120 points per series: series 0 swings 8 around 60, series 1 swings 5 around 45 and lags by
    // 0.8 rad.
    for (int i = 0; i < 120; ++i) {
        plot.addPoint(QPointF(i, 60 + 8 * std::sin(i / 15.0)), 0, false);
        plot.addPoint(QPointF(i, 45 + 5 * std::sin(i / 15.0 - 0.8)), 1, false);
    }
    plot.findGraphicsRect(0, 0, 0, 0);
    plot.update(false);
    // The pause lets the spinner's timer advance its picture before the loading shot.
    QTest::qWait(100); // a few turns
    const QImage loading = render(plot);
    sheet.add("loading", plot);

    plot.graphicDone("t1");
    plot.graphicDone("t2");
    // Waits until the timer that drives the spinner has stopped, so the complete picture no longer
    // shows it.
    QTRY_VERIFY(!spinnerTimerRuns(plot)); // the tick that stops the spinner
    const QImage complete = render(plot);
    sheet.add("complete", plot);
    // The spinner's corner changes, the rest stays.
    QVERIFY(loading != complete);
    sheet.save(QString("zvkgraphic-scale%1").arg(qRound(scale)));
}

void TestWidgetFaces::disabledLooks_data()
{
    // One row per Face, each built by FaceUnderTest.
    QTest::addColumn<Face>("face");
    QTest::newRow("switch") << Face::Switch;
    QTest::newRow("lamp") << Face::Lamp;
    QTest::newRow("clock") << Face::Clock;
    QTest::newRow("thermometer") << Face::Thermometer;
    QTest::newRow("slider's bar") << Face::SliderBar;
}

// A disabled widget is drawn from the palette's disabled group: two palettes that differ only there
// give an enabled widget the same picture and a disabled one two different pictures, different in most of
// what it paints.
void TestWidgetFaces::disabledLooks()
{
    QFETCH(Face, face);
    FaceUnderTest test(face);
    QWidget& widget = *test.widget;
    // Two palettes that differ only in their disabled group, each filled with a single colour.
    const QPalette first = disabledIn(QColor(200, 40, 160)), second = disabledIn(QColor(40, 160, 90));

    widget.setPalette(first);
    // The palette is set on the widget and reaches the slider's bar child too, which is what part
    // can be.
    const QImage enabledFirst = paintedOnly(*test.part);
    widget.setPalette(second);
    // Enabled, the widget must ignore the disabled group entirely: the two palettes must give
    // identical pictures.
    QCOMPARE(paintedOnly(*test.part), enabledFirst);

    // Disabling the widget also disables its children, including part.
    widget.setEnabled(false);
    const QImage disabledSecond = paintedOnly(*test.part);
    widget.setPalette(first);
    const QImage disabledFirst = paintedOnly(*test.part);
    int painted = 0, followed = 0;
    for (int y = 0; y < disabledFirst.height(); ++y) {
        for (int x = 0; x < disabledFirst.width(); ++x) {
            // Only pixels the widget actually paints count; transparent ones are skipped.
            if (disabledFirst.pixelColor(x, y).alpha() == 0)
                continue;
            ++painted;
            // pixel() compares the raw ARGB values, so any channel or alpha change counts as
            // following the palette.
            followed += disabledFirst.pixel(x, y) != disabledSecond.pixel(x, y);
        }
    }
    QVERIFY(painted > 100);
    // More than half must differ. E.g. with 400 painted pixels, 201 differing passes while 200
    // fails, as 400 > 400 is false.
    QVERIFY2(followed * 2 > painted, qPrintable(QString("%1 of %2 pixels follow").arg(followed).arg(painted)));
}

// Each widget enabled and disabled, with the application's own palette.
void TestWidgetFaces::disabledSheet()
{
    ContactSheet sheet;
    const QList<QPair<Face, QString>> faces{{Face::Switch, "switch"},
                                            {Face::Lamp, "lamp"},
                                            {Face::Clock, "clock"},
                                            {Face::Thermometer, "thermometer"},
                                            {Face::SliderBar, "slider"}};
    // Each FaceUnderTest is destroyed at the end of its iteration. That is fine, since add()
    // renders at once and the sheet keeps only images.
    for (const auto& face : faces) {
        FaceUnderTest test(face.first);
        sheet.add(face.second + ", enabled", *test.widget);
        test.widget->setEnabled(false);
        sheet.add(face.second + ", disabled", *test.widget);
    }
    sheet.save("disabled");
}

// Supplies main(): it creates the application object and runs every test slot of this class.
QTEST_MAIN(TestWidgetFaces)
#include "tst_widget_faces.moc"
