// Renders each widget in its states and checks what the operator would see. With ZV_SHOT_DIR set, the
// renderings are also written there as PNG contact sheets, one per widget class, for a person to look at.
#include "ZVKButton.h"
#include "ZVKGraphic.h"
#include "ZVKSlider.h"
#include "ZVKSwitch.h"
#include "ZVKTabBar.h"
#include "ZVKTabWidget.h"

#include "DisplayScale.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QtTest>

#include <cmath>

namespace {

// A labelled row of renderings.
class ContactSheet {
public:
    void add(const QString& label, const QImage& image) { shots.append({label, image}); }
    void save(const QString& name) const
    {
        const QString dir = qEnvironmentVariable("ZV_SHOT_DIR");
        if (dir.isEmpty())
            return;
        // Rows of at most about 1000 pixels, so that a viewer shows the pixels unscaled.
        const int labelHeight = 18, gap = 12, rowLimit = 1000;
        const QFontMetrics metrics(QApplication::font());
        QList<QRect> places;
        int x = gap, y = gap, rowHeight = 0, width = 0;
        for (const auto& shot : shots) {
            const int w = qMax(shot.second.width(), metrics.horizontalAdvance(shot.first));
            if (x > gap && x + w > rowLimit) {
                x = gap;
                y += rowHeight + gap;
                rowHeight = 0;
            }
            places.append(QRect(x, y, w, labelHeight + shot.second.height()));
            x += w + gap;
            width = qMax(width, x);
            rowHeight = qMax(rowHeight, labelHeight + shot.second.height());
        }
        QImage sheet(width, y + rowHeight + gap, QImage::Format_ARGB32);
        sheet.fill(QColor(236, 236, 236));
        QPainter p(&sheet);
        for (int i = 0; i < shots.size(); ++i) {
            const QRect& place = places.at(i);
            p.drawText(QRect(place.x(), place.y(), place.width(), labelHeight), Qt::AlignCenter, shots.at(i).first);
            p.drawImage(place.x(), place.y() + labelHeight, shots.at(i).second);
        }
        p.end();
        QDir().mkpath(dir);
        QVERIFY(sheet.save(QDir(dir).filePath(name + ".png")));
    }

private:
    QList<QPair<QString, QImage>> shots;
};

QImage render(QWidget& w)
{
    return w.grab().toImage();
}

bool greenDominates(const QColor& c)
{
    return c.green() > c.red() + 60 && c.green() > c.blue() + 60;
}

bool redDominates(const QColor& c)
{
    return c.red() > c.green() + 60 && c.red() > c.blue() + 60;
}

bool isYellowish(const QColor& c)
{
    return c.red() > 180 && c.green() > 180 && c.blue() < 140;
}

bool isNeutral(const QColor& c)
{
    return qAbs(c.red() - c.green()) < 16 && qAbs(c.green() - c.blue()) < 16;
}

} // namespace

class TestWidgetFaces : public QObject {
    Q_OBJECT
private slots:
    void buttonStates();
    void sliderFaces();
    void switchFaces();
    void markerPictures();
    void tabWidgetFaces();
    void graphicFaces();
};

void TestWidgetFaces::buttonStates()
{
    ContactSheet sheet;
    QWidget panel;
    ZVKButton b(&panel);
    b.setAnimated(false);
    b.setText("Pump");
    b.resize(140, 90);
    panel.resize(140, 90);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QPoint face(70, 14); // above the text, inside the face

    QImage gray = render(b);
    QVERIFY(isNeutral(gray.pixelColor(face)));
    sheet.add("Gray", gray);

    b.setStateYes();
    const QImage yes = render(b);
    QVERIFY(greenDominates(yes.pixelColor(face)));
    sheet.add("Yes", yes);

    b.setStateNo();
    const QImage no = render(b);
    QVERIFY(redDominates(no.pixelColor(face)));
    sheet.add("No", no);

    QTest::mousePress(&b, Qt::LeftButton);
    const QImage down = render(b);
    QVERIFY(isYellowish(down.pixelColor(face)));
    sheet.add("held", down);
    QTest::mouseRelease(&b, Qt::LeftButton);
    QVERIFY(redDominates(render(b).pixelColor(face)));

    b.disable();
    sheet.add("disabled", render(b));
    b.enable();

    b.setIcon(QIcon(":/icons/connected.png"));
    b.setIconSize(QSize(32, 32));
    b.setStateYes();
    sheet.add("icon, text under", render(b));
    b.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b.resize(180, 60);
    sheet.add("icon, text beside", render(b));
    sheet.save("zvkbutton");
}

void TestWidgetFaces::sliderFaces()
{
    ContactSheet sheet;
    ZVKSlider s;
    s.setTitle("Dimmer %v %");
    s.setMaximum(100);
    s.setValue(64);
    s.resize(465, 81);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    sheet.add("0..100 at 64", render(s));

    s.setMinimum(-50);
    s.setMaximum(50);
    s.setValue(-20);
    s.setPrecision(0.5);
    sheet.add("-50..50 at -20, step 0.5", render(s));

    s.setValue(30);
    sheet.add("-50..50 at 30", render(s));

    ZVKSlider inside;
    inside.setTitle("%v");
    inside.setTitleInsideBar(true);
    inside.setShowDecInc(false);
    inside.setValue(120);
    inside.resize(465, 81);
    inside.show();
    QVERIFY(QTest::qWaitForWindowExposed(&inside));
    sheet.add("caption in the bar", render(inside));

    ZVKSlider progress;
    progress.setReadOnly(true);
    progress.setShowMinMax(false);
    progress.setShowDecInc(false);
    progress.setMaximum(4096);
    progress.setValue(1500);
    progress.setTitle("Downloading: 1.5 KiB / 4.0 KiB");
    progress.resize(465, 81);
    progress.show();
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    sheet.add("read-only progress", render(progress));
    sheet.save("zvkslider");
}

void TestWidgetFaces::switchFaces()
{
    ContactSheet sheet;
    ZVKSwitch s;
    s.resize(120, 44);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    const QPoint leftEnd(20, 22), rightEnd(100, 22);

    const QImage off = render(s);
    QVERIFY(isNeutral(off.pixelColor(leftEnd)));
    QVERIFY(isNeutral(off.pixelColor(rightEnd)));
    sheet.add("off", off);

    s.setOn();
    QTRY_COMPARE(s.knobPosition(), 0.0f);
    QTRY_COMPARE(s.colorPosition(), 0.0f);
    const QImage on = render(s);
    QVERIFY(isYellowish(on.pixelColor(rightEnd))); // the knob, in the fill colour
    QVERIFY(!isNeutral(on.pixelColor(leftEnd)));   // the bar, tinted by the fill colour
    sheet.add("on", on);

    s.setProperty("h__anim", 0.5f);
    sheet.add("knob half way", render(s));

    s.setInvertedAppearance(true);
    s.setProperty("h__anim", 0.0f);
    const QImage inverted = render(s);
    QVERIFY(isYellowish(inverted.pixelColor(leftEnd)));
    sheet.add("on, inverted", inverted);
    s.setInvertedAppearance(false);

    s.setSwitchStyle(ZVKSwitch::Center);
    sheet.add("center, on", render(s));
    s.setOff();
    QTRY_COMPARE(s.knobPosition(), 1.0f);
    QTRY_COMPARE(s.colorPosition(), 1.0f);
    sheet.add("center, off", render(s));

    ZVKSwitch vertical;
    vertical.setOrientation(Qt::Vertical);
    vertical.resize(44, 120);
    vertical.setChecked(true);
    QTRY_COMPARE(vertical.knobPosition(), 0.0f);
    QTRY_COMPARE(vertical.colorPosition(), 0.0f);
    const QImage up = render(vertical);
    QVERIFY(isYellowish(up.pixelColor(22, 20)));
    sheet.add("vertical, on", up);
    sheet.save("zvkswitch");
}

void TestWidgetFaces::markerPictures()
{
    ContactSheet sheet;
    for (const char* name : {"connected", "disconnected", "invisible"}) {
        const QImage marker(QString(":/icons/%1.png").arg(name));
        QCOMPARE(marker.size(), QSize(16, 16));
        // Drawn, not blank: some pixels are opaque, and the corners stay clear.
        int opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                opaque += marker.pixelColor(x, y).alpha() > 200;
        QVERIFY2(opaque > 30, name);
        QCOMPARE(marker.pixelColor(0, 0).alpha(), 0);
        sheet.add(name, marker.scaled(96, 96, Qt::KeepAspectRatio, Qt::FastTransformation));
    }
    sheet.save("markers");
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
        tabs.addTab(page, room);
    }
    auto* bar = qobject_cast<ZVKTabBar*>(tabs.tabBar());
    const double scale = appScale(&tabs);
    tabs.resize(qRound(360 * scale), qRound(160 * scale));
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QVERIFY(bar->isWide());
    sheet.add("top, at the start", render(tabs));

    QWindow* window = tabs.windowHandle();
    const int y = bar->geometry().center().y();
    const int hidden = bar->width() - tabs.width();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(tabs.width() - 10, y));
    QTest::mouseMove(window, QPoint(tabs.width() - 10 - hidden / 2, y));
    sheet.add("top, dragged half way", render(tabs));
    QVERIFY(bar->leftArrowOpacity() > 0 && bar->rightArrowOpacity() > 0);
    QTest::mouseMove(window, QPoint(tabs.width() - 10 - hidden, y));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(tabs.width() - 10 - hidden, y));
    QCOMPARE(bar->offset(), -hidden);
    sheet.add("top, at the end", render(tabs));

    tabs.setCurrentIndex(7);
    sheet.add("top, last tab chosen", render(tabs));

    tabs.setTabPosition(QTabWidget::West);
    tabs.resize(qRound(360 * scale), qRound(300 * scale));
    QTRY_COMPARE(bar->offset(), 0);
    sheet.add("left", render(tabs));
    sheet.save(QString("zvktabwidget@%1x").arg(qRound(scale)));
}

// A plot of two variables while its points arrive, with the spinner, and once both are complete.
void TestWidgetFaces::graphicFaces()
{
    ContactSheet sheet;
    ZVKGraphic plot;
    plot.setVariables({"t1=Boiler", "t2=Return"});
    const double scale = appScale(&plot);
    plot.resize(qRound(480 * scale), qRound(320 * scale));
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.reset();
    for (int i = 0; i < 120; ++i) {
        plot.addPoint(QPointF(i, 60 + 8 * std::sin(i / 15.0)), 0, false);
        plot.addPoint(QPointF(i, 45 + 5 * std::sin(i / 15.0 - 0.8)), 1, false);
    }
    plot.findGraphicsRect(0, 0, 0, 0);
    plot.update(false);
    QTest::qWait(100); // a few turns
    const QImage loading = render(plot);
    sheet.add("loading", loading);

    plot.graphicDone("t1");
    plot.graphicDone("t2");
    QTest::qWait(100); // the tick that stops the spinner and draws once more
    const QImage complete = render(plot);
    sheet.add("complete", complete);
    // The spinner's corner changes, the rest stays.
    QVERIFY(loading != complete);
    sheet.save(QString("zvkgraphic@%1x").arg(qRound(scale)));
}

QTEST_MAIN(TestWidgetFaces)
#include "tst_widget_faces.moc"
