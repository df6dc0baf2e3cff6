// The tab widget and its dragged tab bar, driven through the window system as a mouse and as a finger
// (touches that Qt turns into mouse events) would drive them.
#include "ZVKTabBar.h"
#include "ZVKTabWidget.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

namespace {

enum class Input { Mouse, Touch };

// One pointer on the tab widget's window; positions are in the window's coordinates.
class Finger {
public:
    Finger(QWidget* window, Input input) : window(window->windowHandle()), input(input) {}
    void press(QPoint at)
    {
        if (input == Input::Mouse)
            QTest::mousePress(window, Qt::LeftButton, {}, at);
        else
            QTest::touchEvent(window, device()).press(0, at, window);
        position = at;
    }
    void moveTo(QPoint at)
    {
        if (input == Input::Mouse)
            QTest::mouseMove(window, at);
        else
            QTest::touchEvent(window, device()).move(0, at, window);
        position = at;
    }
    // Moves in steps of at most step pixels, as a real pointer reports a slow movement.
    void slide(QPoint by, int step)
    {
        const QPoint target = position + by;
        const int steps = qMax(1, (qMax(qAbs(by.x()), qAbs(by.y())) + step - 1) / step);
        const QPoint from = position;
        for (int i = 1; i <= steps; ++i)
            moveTo(from + by * i / steps);
        QCOMPARE(position, target);
    }
    void release()
    {
        if (input == Input::Mouse)
            QTest::mouseRelease(window, Qt::LeftButton, {}, position);
        else
            QTest::touchEvent(window, device()).release(0, position, window);
    }

private:
    static QTouchDevice* device()
    {
        static QTouchDevice* touchScreen = QTest::createTouchDevice();
        return touchScreen;
    }

    QWindow* window;
    Input input;
    QPoint position;
};

// A shown tab widget with count tabs, made width pixels narrower than its bar needs when narrower > 0.
struct TabForm {
    explicit TabForm(int count, int narrower = 300)
    {
        for (int i = 0; i < count; ++i)
            tabs.addTab(new QLabel(QString("Page %1").arg(i)), QString("Tab %1").arg(i));
        bar = qobject_cast<ZVKTabBar*>(tabs.tabBar());
        const int width = narrower > 0 ? bar->sizeHint().width() - narrower : bar->sizeHint().width() + 200;
        tabs.resize(width, 200);
        tabs.show();
        exposed = QTest::qWaitForWindowExposed(&tabs);
    }
    // The centre of tab i, in the window's coordinates, wherever the bar stands.
    QPoint tabCentre(int i) const { return bar->mapTo(&tabs, bar->tabRect(i).center()); }
    // A point on the bar at x pixels from the tab widget's left edge.
    QPoint onBar(int x) const { return QPoint(x, bar->mapTo(&tabs, bar->rect().center()).y()); }

    ZVKTabWidget tabs;
    ZVKTabBar* bar = nullptr;
    bool exposed = false;
};

const double fullArrow = 1 / 1.666;

} // namespace

Q_DECLARE_METATYPE(Input)

class TestZVKTabWidget : public QObject {
    Q_OBJECT
private slots:
    void newTabWidget();
    void fittingBarSelectsOnPress_data();
    void fittingBarSelectsOnPress();
    void dragScrollsWithoutSelecting_data();
    void dragScrollsWithoutSelecting();
    void dragStopsAtTheEnds();
    void tapSelectsOnRelease_data();
    void tapSelectsOnRelease();
    void arrowsWhereTabsAreHidden();
    void barRefitsWhenTabsOrWidthChange();
    void fittingSideBarIsNotDragged();
    void everySideTabReachable_data();
    void everySideTabReachable();
    void sideArrowsWhereTabsAreHidden();
    void autoSide_data();
    void autoSide();
    void currentChangedID();
    void identifierSlots_data();
    void identifierSlots();
    void minimumWidthIsOnePixel();
};

void TestZVKTabWidget::newTabWidget()
{
    ZVKTabWidget tabs;
    auto* bar = qobject_cast<ZVKTabBar*>(tabs.tabBar());
    QVERIFY(bar);
    QCOMPARE(bar->parentWidget(), &tabs);
    QVERIFY(!bar->usesScrollButtons());
    QVERIFY(!tabs.usesScrollButtons());
    QVERIFY(bar->expanding());
    QCOMPARE(tabs.emitID(), -1);
    QCOMPARE(tabs.setID(), -1);
    QVERIFY(!tabs.isAutoSide());
    QCOMPARE(tabs.preferredVerticalSide(), ZVKTabWidget::Top);
    QCOMPARE(tabs.preferredHorizontalSide(), ZVKTabWidget::Left);
    QCOMPARE(tabs.tabPosition(), QTabWidget::North);
    QCOMPARE(bar->offset(), 0);
    QVERIFY(!bar->isWide());
    // The arrows come from the library's own bundle.
    QVERIFY(!QImage(":/icons/arrow-left.png").isNull());
    QVERIFY(!QImage(":/icons/arrow-right.png").isNull());
}

void TestZVKTabWidget::fittingBarSelectsOnPress_data()
{
    QTest::addColumn<Input>("input");
    QTest::newRow("mouse") << Input::Mouse;
    QTest::newRow("touch") << Input::Touch;
}

void TestZVKTabWidget::fittingBarSelectsOnPress()
{
    QFETCH(Input, input);
    TabForm form(3, 0);
    QVERIFY(form.exposed);
    QVERIFY(!form.bar->isWide());
    QCOMPARE(form.bar->width(), form.tabs.width());
    QCOMPARE(form.bar->offset(), 0);
    QCOMPARE(form.bar->startArrowOpacity(), 0.0);
    QCOMPARE(form.bar->endArrowOpacity(), 0.0);

    Finger finger(&form.tabs, input);
    finger.press(form.tabCentre(2));
    QCOMPARE(form.tabs.currentIndex(), 2); // a plain tab bar selects on press
    finger.slide(QPoint(-60, 0), 5);
    finger.release();
    QCOMPARE(form.tabs.currentIndex(), 2);
    QCOMPARE(form.bar->offset(), 0);
    QCOMPARE(form.bar->x(), 0);
}

void TestZVKTabWidget::dragScrollsWithoutSelecting_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<int>("step");
    QTest::newRow("mouse, one move") << Input::Mouse << 100;
    QTest::newRow("mouse, slow") << Input::Mouse << 3;
    QTest::newRow("touch, one move") << Input::Touch << 100;
    QTest::newRow("touch, slow") << Input::Touch << 3;
}

// A slow drag reports many small steps: while the bar follows the finger, the finger hardly moves over
// the bar, and yet the drag is no tap.
void TestZVKTabWidget::dragScrollsWithoutSelecting()
{
    QFETCH(Input, input);
    QFETCH(int, step);
    TabForm form(12);
    QVERIFY(form.exposed);
    QVERIFY(form.bar->isWide());
    QCOMPARE(form.bar->width(), form.tabs.width() + 300);
    QSignalSpy changes(&form.tabs, &QTabWidget::currentChanged);

    Finger finger(&form.tabs, input);
    const QPoint start = form.tabCentre(3);
    finger.press(start);
    QCOMPARE(form.tabs.currentIndex(), 0); // held back: this may be a drag
    // The tab under the finger at the press stays under it.
    const QPoint grabbed = form.bar->mapFrom(&form.tabs, start);
    finger.slide(QPoint(-100, 0), step);
    QCOMPARE(form.bar->offset(), -100);
    QCOMPARE(form.bar->x(), -100);
    QCOMPARE(form.bar->mapFrom(&form.tabs, start - QPoint(100, 0)), grabbed);
    QCOMPARE(form.bar->startArrowOpacity(), fullArrow);
    QCOMPARE(form.bar->endArrowOpacity(), fullArrow);
    finger.release();
    QCOMPARE(form.tabs.currentIndex(), 0);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(form.bar->offset(), -100);
}

void TestZVKTabWidget::dragStopsAtTheEnds()
{
    TabForm form(12);
    QVERIFY(form.exposed);
    Finger finger(&form.tabs, Input::Touch);
    finger.press(form.onBar(form.tabs.width() - 20));
    finger.slide(QPoint(-(form.tabs.width() - 40), 0), 10);
    QCOMPARE(form.bar->offset(), -300);
    QCOMPARE(form.bar->x(), -300);
    QCOMPARE(form.bar->endArrowOpacity(), 0.0);
    QCOMPARE(form.bar->startArrowOpacity(), fullArrow);
    // Back: the bar waits until the finger is over the point it held when the bar reached its end, then
    // follows again and stops at the other end.
    const int pressX = form.tabs.width() - 20;
    finger.moveTo(form.onBar(pressX - 300));
    QCOMPARE(form.bar->offset(), -300);
    finger.slide(QPoint(50, 0), 10);
    QCOMPARE(form.bar->offset(), -250);
    QCOMPARE(form.bar->x(), -250);
    finger.slide(QPoint(260, 0), 10);
    QCOMPARE(form.bar->offset(), 0);
    QCOMPARE(form.bar->x(), 0);
    QCOMPARE(form.bar->startArrowOpacity(), 0.0);
    finger.release();
    QCOMPARE(form.tabs.currentIndex(), 0);
}

void TestZVKTabWidget::tapSelectsOnRelease_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<QPoint>("wobble");
    QTest::addColumn<bool>("selects");
    const int limit = 2 * QApplication::startDragDistance();
    QTest::newRow("mouse, still") << Input::Mouse << QPoint() << true;
    QTest::newRow("touch, still") << Input::Touch << QPoint() << true;
    QTest::newRow("touch, 3 pixels") << Input::Touch << QPoint(2, -1) << true;
    QTest::newRow("touch, at the limit") << Input::Touch << QPoint(limit - 2, 2) << true;
    QTest::newRow("touch, one pixel beyond") << Input::Touch << QPoint(limit - 2, 3) << false;
    QTest::newRow("mouse, one pixel beyond") << Input::Mouse << QPoint(limit + 1, 0) << false;
}

// The finger wobbles sideways, then up or down, and is lifted there: the sum of the steps is what counts.
void TestZVKTabWidget::tapSelectsOnRelease()
{
    QFETCH(Input, input);
    QFETCH(QPoint, wobble);
    QFETCH(bool, selects);
    TabForm form(12);
    QVERIFY(form.exposed);
    QSignalSpy changes(&form.tabs, &QTabWidget::currentChanged);
    Finger finger(&form.tabs, input);
    const QPoint target = form.tabCentre(4);
    finger.press(target);
    QCOMPARE(form.tabs.currentIndex(), 0);
    if (!wobble.isNull()) {
        finger.moveTo(target + QPoint(wobble.x(), 0));
        finger.moveTo(target + wobble);
    }
    finger.release();
    QCOMPARE(form.tabs.currentIndex(), selects ? 4 : 0);
    QCOMPARE(changes.count(), selects ? 1 : 0);
}

void TestZVKTabWidget::arrowsWhereTabsAreHidden()
{
    TabForm form(12);
    QVERIFY(form.exposed);
    ZVKTabBar* bar = form.bar;
    const int w = form.tabs.width();
    QCOMPARE(bar->startArrowOpacity(), 0.0);
    QCOMPARE(bar->endArrowOpacity(), fullArrow);

    Finger finger(&form.tabs, Input::Mouse);
    finger.press(form.onBar(w / 2));
    finger.moveTo(form.onBar(w / 2 - 25));
    QCOMPARE(bar->offset(), -25);
    QCOMPARE(bar->startArrowOpacity(), 0.5 * fullArrow); // fading in over the first 50 hidden pixels
    finger.moveTo(form.onBar(w / 2 - 270));
    QCOMPARE(bar->offset(), -270);
    QCOMPARE(bar->startArrowOpacity(), fullArrow);
    QCOMPARE(bar->endArrowOpacity(), 30 / 50.0 * fullArrow);
    finger.release();

    // Each arrow stands at the visible edge, 5 pixels inside the bar's top and bottom, 1 : 1.8.
    const int h = bar->height() - 10;
    const QRect left = bar->startArrowRect();
    QCOMPARE(left, QRect(270, 5, int(h / 1.8), h));
    QCOMPARE(bar->mapTo(&form.tabs, left.topLeft()).x(), 0);
    const QRect right = bar->endArrowRect();
    QCOMPARE(right.size(), left.size());
    QCOMPARE(bar->mapTo(&form.tabs, right.topRight()).x(), w - 1);
}

void TestZVKTabWidget::barRefitsWhenTabsOrWidthChange()
{
    TabForm form(12);
    QVERIFY(form.exposed);
    Finger finger(&form.tabs, Input::Mouse);
    finger.press(form.onBar(200));
    finger.moveTo(form.onBar(50));
    finger.release();
    QCOMPARE(form.bar->offset(), -150);

    // Tabs removed from the end: the bar shrinks, and the offset with it.
    form.tabs.removeTab(11);
    form.tabs.removeTab(10);
    QTRY_COMPARE(form.bar->width(), form.bar->sizeHint().width());
    QCOMPARE(form.bar->offset(), form.tabs.width() - form.bar->width());
    QCOMPARE(form.bar->x(), form.bar->offset());

    // A widget wider than the tabs: the bar fills it and is no longer dragged.
    form.tabs.resize(form.bar->sizeHint().width() + 100, 200);
    QTRY_COMPARE(form.bar->width(), form.tabs.width());
    QVERIFY(!form.bar->isWide());
    QCOMPARE(form.bar->offset(), 0);
    QCOMPARE(form.bar->x(), 0);
    QCOMPARE(form.bar->endArrowOpacity(), 0.0);

    // More tabs than fit again: wide, starting from the left.
    for (int i = 0; i < 4; ++i)
        form.tabs.addTab(new QLabel, QString("More %1").arg(i));
    QTRY_VERIFY(form.bar->isWide());
    QCOMPARE(form.bar->width(), form.bar->sizeHint().width());
    QCOMPARE(form.bar->offset(), 0);
    QVERIFY(form.bar->endArrowOpacity() > 0);
}

void TestZVKTabWidget::fittingSideBarIsNotDragged()
{
    TabForm form(12);
    QVERIFY(form.exposed);
    Finger finger(&form.tabs, Input::Mouse);
    finger.press(form.onBar(200));
    finger.moveTo(form.onBar(100));
    finger.release();
    QCOMPARE(form.bar->offset(), -100);

    // At the side, tall enough for every tab: a plain tab bar, which starts from its first tab.
    form.tabs.setTabPosition(QTabWidget::West);
    form.tabs.resize(form.tabs.width(), 900);
    QTRY_VERIFY(!form.bar->isWide());
    QVERIFY(form.bar->isVertical());
    QCOMPARE(form.bar->offset(), 0);
    QCOMPARE(form.bar->startArrowOpacity(), 0.0);
    QCOMPARE(form.bar->endArrowOpacity(), 0.0);
    finger.press(form.tabCentre(5));
    QCOMPARE(form.tabs.currentIndex(), 5);
    finger.release();

    // Back at the top the bar starts again from the left.
    form.tabs.setTabPosition(QTabWidget::North);
    QTRY_VERIFY(form.bar->isWide());
    QCOMPARE(form.bar->offset(), 0);
}

void TestZVKTabWidget::everySideTabReachable_data()
{
    QTest::addColumn<ZVKTabWidget::HorizontalSide>("side");
    QTest::addColumn<Input>("input");
    QTest::newRow("left, touch") << ZVKTabWidget::Left << Input::Touch;
    QTest::newRow("right, touch") << ZVKTabWidget::Right << Input::Touch;
    QTest::newRow("left, mouse") << ZVKTabWidget::Left << Input::Mouse;
}

// Six tabs in a wide, short widget: auto side puts them at a side, where they do not fit. A finger drags
// the bar up and down like a bar at the top, and reaches every tab with a tap.
void TestZVKTabWidget::everySideTabReachable()
{
    QFETCH(ZVKTabWidget::HorizontalSide, side);
    QFETCH(Input, input);
    ZVKTabWidget tabs;
    tabs.setAutoSide(true);
    tabs.setPreferredHorizontalSide(side);
    for (int i = 0; i < 6; ++i)
        tabs.addTab(new QLabel(QString("Page %1").arg(i)), QString("Heating circuit %1").arg(i));
    auto* bar = qobject_cast<ZVKTabBar*>(tabs.tabBar());
    tabs.resize(600, 300);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QCOMPARE(tabs.tabPosition(), side == ZVKTabWidget::Left ? QTabWidget::West : QTabWidget::East);
    QVERIFY(bar->isVertical());
    QVERIFY(bar->isWide());
    const int hidden = bar->height() - tabs.height();
    QVERIFY(hidden > 0);
    QVERIFY(!tabs.rect().contains(bar->mapTo(&tabs, bar->tabRect(5).center())));
    QCOMPARE(bar->startArrowOpacity(), 0.0);
    QVERIFY(bar->endArrowOpacity() > 0);

    Finger finger(&tabs, input);
    const int x = bar->mapTo(&tabs, bar->rect().center()).x();
    QSignalSpy changes(&tabs, &QTabWidget::currentChanged);
    for (int i = 1; i < 6; ++i) {
        // Drag the tab into view from below, if it is not, without selecting anything.
        const QRect inTabs(bar->mapTo(&tabs, bar->tabRect(i).topLeft()), bar->tabRect(i).size());
        const int below = inTabs.bottom() - (tabs.height() - 1);
        if (below > 0) {
            const int before = bar->offset();
            finger.press(QPoint(x, tabs.height() - 10));
            finger.slide(QPoint(0, -below), 7);
            finger.release();
            QCOMPARE(bar->offset(), qMax(before - below, -hidden));
            QCOMPARE(bar->y(), bar->offset());
            QCOMPARE(tabs.currentIndex(), i - 1);
        }
        const QPoint centre = bar->mapTo(&tabs, bar->tabRect(i).center());
        QVERIFY2(tabs.rect().contains(centre), qPrintable(QString("tab %1 still hidden").arg(i)));
        finger.press(centre);
        finger.release();
        QCOMPARE(tabs.currentIndex(), i);
    }
    QCOMPARE(changes.count(), 5);
    QCOMPARE(bar->offset(), -hidden);
    QCOMPARE(bar->endArrowOpacity(), 0.0);
    QCOMPARE(bar->startArrowOpacity(), fullArrow);

    // And back to the first tab in strokes down, the bar stopping at its end.
    const int stroke = tabs.height() - 20;
    for (int moved = 0; moved < hidden + stroke; moved += stroke) {
        finger.press(QPoint(x, 10));
        finger.slide(QPoint(0, stroke), 7);
        finger.release();
        QCOMPARE(bar->offset(), qMin(0, -hidden + moved + stroke));
    }
    QCOMPARE(tabs.currentIndex(), 5);
    finger.press(bar->mapTo(&tabs, bar->tabRect(0).center()));
    finger.release();
    QCOMPARE(tabs.currentIndex(), 0);
}

void TestZVKTabWidget::sideArrowsWhereTabsAreHidden()
{
    TabForm form(12);
    QVERIFY(form.exposed);
    form.tabs.setTabPosition(QTabWidget::West);
    form.tabs.resize(form.tabs.width(), 200);
    ZVKTabBar* bar = form.bar;
    QTRY_VERIFY(bar->isWide());
    const int h = form.tabs.height();
    const int hidden = bar->height() - h;
    QVERIFY(hidden > 100);

    Finger finger(&form.tabs, Input::Mouse);
    const int x = bar->mapTo(&form.tabs, bar->rect().center()).x();
    finger.press(QPoint(x, h / 2));
    finger.moveTo(QPoint(x, h / 2 - 25));
    QCOMPARE(bar->offset(), -25);
    QCOMPARE(bar->y(), -25);
    QCOMPARE(bar->startArrowOpacity(), 0.5 * fullArrow);
    QCOMPARE(bar->endArrowOpacity(), fullArrow);
    finger.release();

    // Each arrow stands at the visible end, 5 pixels inside the bar's sides, 1.8 : 1.
    const int w = bar->width() - 10;
    const QRect top = bar->startArrowRect();
    QCOMPARE(top, QRect(5, 25, w, int(w / 1.8)));
    QCOMPARE(bar->mapTo(&form.tabs, top.topLeft()).y(), 0);
    const QRect bottom = bar->endArrowRect();
    QCOMPARE(bottom.size(), top.size());
    QCOMPARE(bar->mapTo(&form.tabs, bottom.bottomLeft()).y(), h - 1);
}

void TestZVKTabWidget::autoSide_data()
{
    QTest::addColumn<bool>("autoSide");
    QTest::addColumn<QTabWidget::TabPosition>("start");
    QTest::addColumn<ZVKTabWidget::VerticalSide>("vertical");
    QTest::addColumn<ZVKTabWidget::HorizontalSide>("horizontal");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QTabWidget::TabPosition>("expected");
    const auto top = ZVKTabWidget::Top, bottom = ZVKTabWidget::Bottom;
    const auto left = ZVKTabWidget::Left, right = ZVKTabWidget::Right;
    QTest::newRow("wide, top to the left")
        << true << QTabWidget::North << top << left << QSize(600, 300) << QTabWidget::West;
    QTest::newRow("wide, bottom to the right")
        << true << QTabWidget::South << top << right << QSize(600, 300) << QTabWidget::East;
    QTest::newRow("square keeps the top")
        << true << QTabWidget::North << top << left << QSize(300, 300) << QTabWidget::North;
    QTest::newRow("tall, left to the top")
        << true << QTabWidget::West << top << left << QSize(300, 600) << QTabWidget::North;
    QTest::newRow("tall, right to the bottom")
        << true << QTabWidget::East << bottom << left << QSize(300, 600) << QTabWidget::South;
    QTest::newRow("square keeps the left")
        << true << QTabWidget::West << top << left << QSize(300, 300) << QTabWidget::West;
    QTest::newRow("off: wide keeps the top")
        << false << QTabWidget::North << top << left << QSize(600, 300) << QTabWidget::North;
    QTest::newRow("too small to judge") << true << QTabWidget::North << top << left << QSize(1, 1) << QTabWidget::North;
}

void TestZVKTabWidget::autoSide()
{
    QFETCH(bool, autoSide);
    QFETCH(QTabWidget::TabPosition, start);
    QFETCH(ZVKTabWidget::VerticalSide, vertical);
    QFETCH(ZVKTabWidget::HorizontalSide, horizontal);
    QFETCH(QSize, size);
    QFETCH(QTabWidget::TabPosition, expected);
    ZVKTabWidget tabs;
    for (int i = 0; i < 3; ++i)
        tabs.addTab(new QLabel, QString("Tab %1").arg(i));
    tabs.setTabPosition(start);
    tabs.setAutoSide(autoSide);
    tabs.setPreferredVerticalSide(vertical);
    tabs.setPreferredHorizontalSide(horizontal);
    tabs.resize(400, 420); // between the thresholds either way
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QCOMPARE(tabs.tabPosition(), start); // the settings alone move nothing
    tabs.resize(size);
    QTRY_COMPARE(tabs.size(), size);
    QCOMPARE(tabs.tabPosition(), expected);
    // The new side is stable at this size.
    tabs.resize(size + QSize(1, 1));
    QTRY_COMPARE(tabs.size(), size + QSize(1, 1));
    QCOMPARE(tabs.tabPosition(), expected);
}

void TestZVKTabWidget::currentChangedID()
{
    TabForm form(4, 0);
    ZVKTabWidget& tabs = form.tabs;
    tabs.setEmitID(5);
    QSignalSpy withID(&tabs, &ZVKTabWidget::currentChangedID);
    QSignalSpy plain(&tabs, &QTabWidget::currentChanged);

    QVERIFY(QMetaObject::invokeMethod(&tabs, "setCurrentIndex", Q_ARG(int, 2)));
    QCOMPARE(tabs.currentIndex(), 2);
    QCOMPARE(withID.count(), 1);
    QCOMPARE(withID.at(0), QVariantList({5, 2}));
    QCOMPARE(plain.count(), 1);

    // A form's connection by name reaches the same slot, and the same index is announced again.
    QSpinBox source;
    QVERIFY(connect(&source, SIGNAL(valueChanged(int)), &tabs, SLOT(setCurrentIndex(int))));
    source.setValue(2);
    QCOMPARE(withID.count(), 2);
    QCOMPARE(withID.at(1), QVariantList({5, 2}));
    QCOMPARE(plain.count(), 1);

    // The operator's choice and the base class's setter announce only Qt's own signal.
    Finger finger(&tabs, Input::Touch);
    finger.press(form.tabCentre(1));
    finger.release();
    QCOMPARE(tabs.currentIndex(), 1);
    static_cast<QTabWidget&>(tabs).setCurrentIndex(3);
    QCOMPARE(tabs.currentIndex(), 3);
    QCOMPARE(plain.count(), 3);
    QCOMPARE(withID.count(), 2);
}

void TestZVKTabWidget::identifierSlots_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<int>("setID");
    QTest::addColumn<int>("argument");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<bool>("startEnabled");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("enableID matching") << QByteArray("enableID") << 3 << 3 << false << false << true;
    QTest::newRow("enableID other id") << QByteArray("enableID") << -1 << 3 << false << false << false;
    QTest::newRow("disableID matching") << QByteArray("disableID") << 3 << 3 << false << true << false;
    QTest::newRow("disableID other id") << QByteArray("disableID") << 3 << 4 << false << true << true;
    QTest::newRow("setEnabledID off") << QByteArray("setEnabledID") << 7 << 7 << false << true << false;
    QTest::newRow("setEnabledID on") << QByteArray("setEnabledID") << 7 << 7 << true << false << true;
    QTest::newRow("setEnabledID other id") << QByteArray("setEnabledID") << 7 << 8 << false << true << true;
    QTest::newRow("setDisabledID on") << QByteArray("setDisabledID") << -1 << -1 << true << true << false;
    QTest::newRow("setDisabledID off") << QByteArray("setDisabledID") << -1 << -1 << false << false << true;
    QTest::newRow("setDisabledID other id") << QByteArray("setDisabledID") << 2 << -1 << true << true << true;
}

void TestZVKTabWidget::identifierSlots()
{
    QFETCH(QByteArray, slot);
    QFETCH(int, setID);
    QFETCH(int, argument);
    QFETCH(bool, flag);
    QFETCH(bool, startEnabled);
    QFETCH(bool, enabled);
    ZVKTabWidget tabs;
    tabs.setSetID(setID);
    tabs.setEnabled(startEnabled);
    const bool takesFlag = slot.startsWith("set");
    const bool invoked = takesFlag
        ? QMetaObject::invokeMethod(&tabs, slot.constData(), Q_ARG(int, argument), Q_ARG(bool, flag))
        : QMetaObject::invokeMethod(&tabs, slot.constData(), Q_ARG(int, argument));
    QVERIFY(invoked);
    QCOMPARE(tabs.isEnabled(), enabled);
}

void TestZVKTabWidget::minimumWidthIsOnePixel()
{
    ZVKTabWidget tabs;
    for (int i = 0; i < 30; ++i)
        tabs.addTab(new QLabel, QString("A long tab title %1").arg(i));
    QCOMPARE(tabs.minimumSizeHint().width(), 1);
    QVERIFY(tabs.minimumSizeHint().height() > 1);
    tabs.enable();
    QVERIFY(tabs.isEnabled());
    tabs.disable();
    QVERIFY(!tabs.isEnabled());
}

QTEST_MAIN(TestZVKTabWidget)
#include "tst_zvktabwidget.moc"
