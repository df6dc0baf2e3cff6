// The desktop notifications: pop-up, stacking, messages that wait for room, "Close all", tray badge, the
// time stamp and the bounds of a text. Registered twice, at display scale 1.0 and 1.5 (QT_FONT_DPI 96 and
// 144). With ZV_SHOT_DIR set, the screen with three pop-ups, the screen of a burst with messages waiting,
// a long word, a tall text and the badged tray icons are written there as PNG for a person to look at.
#include "DesktopLayer.h"
#include "DisplayScale.h"
#include "NotificationWidget.h"
#include "Notifications.h"
#include "ShotFile.h"
#include "prefSize.h"

#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>
#include <QtTest>

namespace {

void saveShot(const QImage& shot, const QString& name)
{
    const QString path = shotPath(QString("%1@%2.png").arg(name).arg(appScale(), 0, 'f', 1));
    if (!path.isEmpty())
        QVERIFY(shot.save(path));
}

// Lets queued placements and deferred deletions run.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The lines a text box shows, as laid out.
QStringList shownLines(const QTextEdit* text)
{
    QStringList lines;
    const QTextBlock block = text->document()->firstBlock();
    const QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i)
        lines << block.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength());
    return lines;
}

QImage plainTrayImage()
{
    QImage image(22, 22, QImage::Format_ARGB32);
    image.fill(QColor(40, 120, 40));
    return image;
}

} // namespace

// The layer's pop-ups, oldest first, its "Close all" button and the tray it paints the badge on.
template <>
struct ZVTestAccess<DesktopLayer> {
    static const QVector<NotificationWidget*>& popups(const DesktopLayer& l) { return l.popups; }
    static QToolButton* closeAllButton(const DesktopLayer& l) { return l.closeAllButton; }
    static QSystemTrayIcon* tray(const DesktopLayer& l) { return l.tray; }
};

// The parts of a pop-up.
template <>
struct ZVTestAccess<NotificationWidget> {
    static QTextEdit* textLabel(const NotificationWidget& w) { return w.textLabel; }
    static QLabel* iconLabel(const NotificationWidget& w) { return w.iconLabel; }
    static QLabel* titleLabel(const NotificationWidget& w) { return w.titleLabel; }
    static QToolButton* closeButton(const NotificationWidget& w) { return w.closeButton; }
};

using LayerAccess = ZVTestAccess<DesktopLayer>;
using Access = ZVTestAccess<NotificationWidget>;

class TestDesktopLayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sizesAtScale_data();
    void sizesAtScale();
    void popupContents();
    void onePopupAndTwo();
    void closingCloses_data();
    void closingCloses();
    void touchRaisesTheWindow();
    void touchKeepsFullScreen();
    void closeAll();
    void stampedText();
    void droppedTexts();
    void trayThatGoes();
    void badge_data();
    void badge();
    void burstWaitsForRoom();
    void boundedText_data();
    void boundedText();
    void hugeMessageIsCut();
    void fullLayerKeepsEveryMessage();
    void longWordStaysOnScreen_data();
    void longWordStaysOnScreen();
    void tallTextScrolls();
    void touchSizes();
    void threePopupsShot();

private:
    static const QVector<NotificationWidget*>& popups() { return LayerAccess::popups(*DesktopLayer::instance()); }
    static QToolButton* closeAllButton() { return LayerAccess::closeAllButton(*DesktopLayer::instance()); }
    static QImage trayImage();
    static QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static int margin() { return int(appScale() * 8.0); }
    static int openCount() { return DesktopLayer::instance()->openCount(); }
    static int popupWindows();
    void notifyAndSettle(const QStringList& texts);
    // The screen as the operator sees it: the pop-ups, "Close all" and the badged tray icon.
    QImage screenShot() const;

    QWidget* window = nullptr;
    QSystemTrayIcon* tray = nullptr;
};

void TestDesktopLayer::initTestCase()
{
    // The program icon, which the pop-ups show.
    Q_INIT_RESOURCE(ui_tools);
    window = new QWidget;
    window->setStyleSheet("font: 12pt \"DejaVu Sans\";");
    window->resize(400, 300);
    window->show();
    tray = new QSystemTrayIcon;
    tray->setIcon(QIcon(QPixmap::fromImage(plainTrayImage())));
    DesktopLayer::instance()->mainWindow = window;
    DesktopLayer::instance()->setTolvTray(tray);
}

void TestDesktopLayer::init()
{
    QCOMPARE(popups().size(), 0);
}

// Every case leaves no pop-up behind.
void TestDesktopLayer::cleanup()
{
    DesktopLayer::instance()->mainWindow = window;
    QMetaObject::invokeMethod(DesktopLayer::instance(), "closeAll");
    settle();
    QCOMPARE(popups().size(), 0);
}

QImage TestDesktopLayer::trayImage()
{
    return LayerAccess::tray(*DesktopLayer::instance())
        ->icon()
        .pixmap(QSize(22, 22))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

int TestDesktopLayer::popupWindows()
{
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += qobject_cast<NotificationWidget*>(w) ? 1 : 0;
    return windows;
}

QImage TestDesktopLayer::screenShot() const
{
    // In the screen's own pixels: twice as many each way on a display scaled by two.
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    QImage screen(area().size() * ratio, QImage::Format_ARGB32);
    screen.setDevicePixelRatio(ratio);
    screen.fill(QColor(70, 80, 90));
    QPainter p(&screen);
    for (NotificationWidget* popup : popups())
        p.drawImage(popup->pos() - area().topLeft(), popup->grab().toImage());
    if (closeAllButton()->isVisible())
        p.drawImage(closeAllButton()->pos() - area().topLeft(), closeAllButton()->grab().toImage());
    p.drawImage(QPoint(4, 4), trayImage().scaled(44, 44));
    return screen;
}

void TestDesktopLayer::notifyAndSettle(const QStringList& texts)
{
    for (const QString& t : texts)
        DesktopLayer::instance()->notify(t);
    settle();
}

void TestDesktopLayer::sizesAtScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QSize>("button");
    // "Close all" is never lower than a finger needs.
    QTest::newRow("1.0") << 1.0 << 8 << QSize(300, 36);
    QTest::newRow("1.5") << 1.5 << 12 << QSize(450, 45);
}

void TestDesktopLayer::sizesAtScale()
{
    QFETCH(double, scale);
    QFETCH(int, margin);
    QFETCH(QSize, button);
    if (!qFuzzyCompare(appScale(), scale))
        QSKIP("runs at the other display scale");
    notifyAndSettle({"lower", "upper"});
    NotificationWidget* older = popups().at(0);
    NotificationWidget* newer = popups().at(1);
    QCOMPARE(prefSize(newer), QSize(qRound(300 * scale), qRound(30 * scale)));
    QCOMPARE(newer->sizeHint(), prefSize(newer));
    QCOMPARE(closeAllButton()->size(), button);
    QCOMPARE(newer->width(), button.width());

    // The newest lowest, margin above the bottom and from the right; each older one margin above.
    const QRect a = area();
    QCOMPARE(newer->geometry().right() + 1, a.right() + 1 - margin);
    QCOMPARE(newer->geometry().bottom() + 1, a.bottom() + 1 - margin);
    QCOMPARE(older->geometry().bottom() + 1, newer->y() - margin);
    QCOMPARE(older->x(), newer->x());
    QCOMPARE(closeAllButton()->geometry().bottom() + 1, older->y() - margin);
    QCOMPARE(closeAllButton()->geometry().right() + 1, a.right() + 1 - margin);
}

void TestDesktopLayer::popupContents()
{
    NotificationWidget popup;
    QVERIFY(popup.windowFlags().testFlag(Qt::ToolTip));
    QVERIFY(popup.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(popup.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(popup.frameShape(), QFrame::StyledPanel);
    QVERIFY(qAbs(popup.windowOpacity() - 0.85) <= 1.0 / 255); // kept in eight bits
    QCOMPARE(Access::titleLabel(popup)->text(), QString("ZVK Server"));
    QVERIFY(Access::titleLabel(popup)->font().bold());
    QCOMPARE(Access::textLabel(popup)->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    QVERIFY(Access::textLabel(popup)->isReadOnly());
    QCOMPARE(Access::textLabel(popup)->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(Access::iconLabel(popup)->size(), preferredIconSize(1.5, &popup));
    // The icon grows with the type.
    const QSize small = Access::iconLabel(popup)->size();
    QFont larger = popup.font();
    larger.setPixelSize(2 * QFontMetrics(larger).height());
    popup.setFont(larger);
    QCOMPARE(Access::iconLabel(popup)->size(), preferredIconSize(1.5, &popup));
    QVERIFY(Access::iconLabel(popup)->width() > small.width());

    // Icon, title and close button above the text, which spans the three columns.
    auto* grid = qobject_cast<QGridLayout*>(popup.layout());
    QVERIFY(grid);
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(Access::textLabel(popup)), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(QList<int>({row, column, rowSpan, columnSpan}), QList<int>({1, 0, 1, 3}));
    grid->getItemPosition(grid->indexOf(Access::closeButton(popup)), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(QList<int>({row, column}), QList<int>({0, 2}));

    // A server's text is never taken for markup: taken for it, the tags would be gone from the text.
    popup.setText("<b>boiler</b> & <img src=x>");
    QVERIFY(!Access::textLabel(popup)->acceptRichText());
    QCOMPARE(popup.text(), QString("<b>boiler</b> & <img src=x>"));
    QCOMPARE(Access::textLabel(popup)->document()->toPlainText(), QString("<b>boiler</b> & <img src=x>"));
}

void TestDesktopLayer::onePopupAndTwo()
{
    const QImage plain = trayImage();
    notifyAndSettle({"first"});
    QCOMPARE(popups().size(), 1);
    QVERIFY(popups().at(0)->isVisible());
    // In the main window's type, the title bold in the same size.
    QCOMPARE(popups().at(0)->font(), window->font());
    QCOMPARE(Access::titleLabel(*popups().at(0))->font().pointSize(), 12);
    QVERIFY(Access::titleLabel(*popups().at(0))->font().bold());
    QCOMPARE(window->font().pointSize(), 12);
    QVERIFY(!closeAllButton()->isVisible());
    QCOMPARE(trayImage(), DesktopLayer::badgeImage(plain, 1));
    QVERIFY(trayImage() != plain);

    notifyAndSettle({"second"});
    QCOMPARE(popups().size(), 2);
    QVERIFY(closeAllButton()->isVisible());
    QCOMPARE(closeAllButton()->text(), QString("Close all"));
    QVERIFY(closeAllButton()->y() < popups().at(0)->y());
    QCOMPARE(trayImage(), DesktopLayer::badgeImage(plain, 2));
    QCOMPARE(popups().at(0)->text(), QString("first"));
    QCOMPARE(popups().at(1)->text(), QString("second"));
}

void TestDesktopLayer::closingCloses_data()
{
    QTest::addColumn<int>("closed");
    QTest::newRow("the lower one") << 1;
    QTest::newRow("the upper one") << 0;
}

// Closing one of two closes up the stack, hides "Close all" and counts down the badge; closing the last
// brings the plain tray icon back. The close button never raises the window.
void TestDesktopLayer::closingCloses()
{
    QFETCH(int, closed);
    const QImage plain = trayImage();
    notifyAndSettle({"upper", "lower"});
    const int bottom = popups().at(1)->geometry().bottom();
    NotificationWidget* staying = popups().at(1 - closed);
    QSignalSpy touched(popups().at(closed), &NotificationWidget::clicked);
    QTest::mouseClick(Access::closeButton(*popups().at(closed)), Qt::LeftButton);
    settle();
    QCOMPARE(touched.count(), 0);
    QCOMPARE(popups().size(), 1);
    QCOMPARE(popups().at(0), staying);
    QCOMPARE(staying->geometry().bottom(), bottom);
    QVERIFY(!closeAllButton()->isVisible());
    QCOMPARE(trayImage(), DesktopLayer::badgeImage(plain, 1));

    QTest::mouseClick(Access::closeButton(*staying), Qt::LeftButton);
    settle();
    QCOMPARE(popups().size(), 0);
    QCOMPARE(trayImage(), plain);
}

void TestDesktopLayer::touchRaisesTheWindow()
{
    window->hide();
    notifyAndSettle({"touch me"});
    NotificationWidget* popup = popups().at(0);
    QSignalSpy touched(popup, &NotificationWidget::clicked);
    QSignalSpy gone(popup, &QObject::destroyed);
    // On the text, which passes the press on to the pop-up; any button counts.
    QWidget* text = Access::textLabel(*popup)->viewport();
    QTest::mousePress(text, Qt::RightButton, {}, text->rect().center());
    QCOMPARE(touched.count(), 1);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isMinimized());
    settle();
    QCOMPARE(gone.count(), 1);
    QCOMPARE(popups().size(), 0);
}

// A kiosk window brought to the front by a pop-up stays full screen.
void TestDesktopLayer::touchKeepsFullScreen()
{
    window->showFullScreen();
    notifyAndSettle({"touch me"});
    QTest::mousePress(popups().at(0), Qt::LeftButton, {}, Access::textLabel(*popups().at(0))->geometry().center());
    QVERIFY(window->isFullScreen());
    QVERIFY(window->isVisible());
    window->showNormal();
}

void TestDesktopLayer::closeAll()
{
    const QImage plain = trayImage();
    notifyAndSettle({"one", "two", "three"});
    QList<QPointer<NotificationWidget>> open;
    for (NotificationWidget* p : popups())
        open << p;
    QTest::mouseClick(closeAllButton(), Qt::LeftButton);
    QVERIFY(!closeAllButton()->isVisible());
    settle();
    for (const auto& p : open)
        QVERIFY(p.isNull());
    QCOMPARE(trayImage(), plain);
}

void TestDesktopLayer::stampedText()
{
    const QDateTime before = QDateTime::currentDateTime();
    Notifications::instance()->init();
    Notifications::instance()->notify("Boiler 2 overheated");
    settle();
    QCOMPARE(popups().size(), 1);
    const QString text = popups().at(0)->text();
    const int dash = text.indexOf(" - ");
    QVERIFY(dash > 0);
    QCOMPARE(text.mid(dash), QString(" - Boiler 2 overheated"));
    const QDateTime stamp = QDateTime::fromString(text.left(dash), Qt::TextDate);
    QVERIFY(stamp.isValid());
    // The text format has whole seconds.
    QVERIFY(stamp.secsTo(before) <= 0 && stamp.secsTo(QDateTime::currentDateTime()) >= 0);
}

void TestDesktopLayer::droppedTexts()
{
    Notifications::instance()->notify(QString());
    settle();
    QCOMPARE(popups().size(), 0);

    DesktopLayer::instance()->mainWindow = nullptr;
    Notifications::instance()->notify("nobody to show it");
    settle();
    QCOMPARE(popups().size(), 0);

    // A window that goes is no longer used.
    auto* gone = new QWidget;
    DesktopLayer::instance()->mainWindow = gone;
    delete gone;
    Notifications::instance()->notify("after the window");
    settle();
    QCOMPARE(popups().size(), 0);
}

// The tray icon is the window's: once it goes, pop-ups are still shown and counted without it.
void TestDesktopLayer::trayThatGoes()
{
    auto* shortLived = new QSystemTrayIcon;
    shortLived->setIcon(QIcon(QPixmap::fromImage(plainTrayImage())));
    DesktopLayer::instance()->setTolvTray(shortLived);
    notifyAndSettle({"with the tray"});
    delete shortLived;
    notifyAndSettle({"without it"});
    QCOMPARE(popups().size(), 2);
    QTest::mouseClick(Access::closeButton(*popups().at(0)), Qt::LeftButton);
    settle();
    QCOMPARE(popups().size(), 1);
    DesktopLayer::instance()->setTolvTray(tray);
}

void TestDesktopLayer::badge_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<int>("count");
    QTest::newRow("22 px") << 22 << QRectF(11, 11, 22 / 2.1, 22 / 2.1) << 3;
    QTest::newRow("odd 23 px: halves round down") << 23 << QRectF(11, 11, 23 / 2.1, 23 / 2.1) << 7;
    QTest::newRow("64 px, two digits") << 64 << QRectF(32, 32, 64 / 2.1, 64 / 2.1) << 12;
    QTest::newRow("64 px, four digits") << 64 << QRectF(32, 32, 64 / 2.1, 64 / 2.1) << 5000;
}

void TestDesktopLayer::badge()
{
    QFETCH(int, side);
    QFETCH(QRectF, rect);
    QFETCH(int, count);
    QCOMPARE(DesktopLayer::badgeRect(QSize(side, side)), rect);
    // The 22 px badge's text is 9 px high.
    if (side == 22)
        QCOMPARE(int(rect.height() / 1.1), 9);

    QImage plain(side, side, QImage::Format_ARGB32);
    plain.fill(Qt::white);
    QCOMPARE(DesktopLayer::badgeImage(plain, 0), plain);
    const QImage badged = DesktopLayer::badgeImage(plain, count);
    QCOMPARE(badged.size(), plain.size());
    // Outside the badge nothing changes; inside it there is the badge colour and dark text.
    bool badgeColour = false, text = false;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const QColor c = badged.pixelColor(x, y);
            if (!rect.adjusted(-1, -1, 1, 1).contains(QPointF(x + 0.5, y + 0.5))) {
                QCOMPARE(c, QColor(Qt::white));
                continue;
            }
            badgeColour = badgeColour || c == QColor(160, 160, 255);
            text = text || (c.red() < 80 && c.green() < 80 && c.blue() < 140);
        }
    }
    QVERIFY(badgeColour);
    QVERIFY(text);
    saveShot(badged.scaled(side * 4, side * 4), QString("tray_badge_%1px_%2").arg(side).arg(count));
}

// A burst of messages loses none: as many as fit are shown, oldest first, and only they are windows; the
// others wait and move into view as shown ones close. The badge counts every open message, and "Close all"
// closes the waiting ones too.
void TestDesktopLayer::burstWaitsForRoom()
{
    const QImage plain = trayImage();
    constexpr int total = 5000;
    for (int i = 0; i < total; ++i)
        DesktopLayer::instance()->notify(QString("message %1").arg(i));
    settle();
    const int shown = popups().size();
    QVERIFY(shown > 2);
    QVERIFY(shown < 64);
    QCOMPARE(openCount(), total);
    QCOMPARE(popupWindows(), shown);
    QCOMPARE(popups().first()->text(), QString("message 0"));
    QCOMPARE(popups().last()->text(), QString("message %1").arg(shown - 1));
    // The oldest on top, the newest shown lowest; one more would not fit above them.
    QVERIFY(popups().first()->y() < popups().last()->y());
    QVERIFY(closeAllButton()->isVisible());
    QVERIFY(closeAllButton()->y() >= area().top());
    QVERIFY(closeAllButton()->y() - (popups().last()->height() + margin()) < area().top());
    QCOMPARE(trayImage(), DesktopLayer::badgeImage(plain, total));
    saveShot(screenShot(), "notifications_waiting");

    // The oldest closed: the others close up and the next waiting one comes in at the bottom.
    const int bottom = popups().last()->geometry().bottom();
    QTest::mouseClick(Access::closeButton(*popups().first()), Qt::LeftButton);
    settle();
    QCOMPARE(openCount(), total - 1);
    QCOMPARE(popups().size(), shown);
    QCOMPARE(popups().first()->text(), QString("message 1"));
    QCOMPARE(popups().last()->text(), QString("message %1").arg(shown));
    QCOMPARE(popups().last()->geometry().bottom(), bottom);
    QCOMPARE(trayImage(), DesktopLayer::badgeImage(plain, total - 1));

    // A touch closes one as well; later messages queue behind the waiting ones.
    QWidget* text = Access::textLabel(*popups().first())->viewport();
    QTest::mousePress(text, Qt::LeftButton, {}, text->rect().center());
    notifyAndSettle({"one more"});
    QCOMPARE(openCount(), total - 1);
    QCOMPARE(popups().first()->text(), QString("message 2"));

    QTest::mouseClick(closeAllButton(), Qt::LeftButton);
    settle();
    QCOMPARE(openCount(), 0);
    QCOMPARE(popupWindows(), 0);
    QVERIFY(!closeAllButton()->isVisible());
    QCOMPARE(trayImage(), plain);
}

void TestDesktopLayer::boundedText_data()
{
    const int max = Notifications::maxTextLength;
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bounded");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("as long as allowed") << QString(max, 'a') << QString(max, 'a');
    QTest::newRow("one longer") << QString(max + 1, 'a') << QString(max - 1, 'a') + QChar(0x2026);
    QTest::newRow("20 million characters") << QString(20000000, 'W') << QString(max - 1, 'W') + QChar(0x2026);
    // A character outside the basic plane across the cut goes whole.
    const QString clef = QString::fromUtf8("\xf0\x9d\x84\x9e");
    QTest::newRow("a pair of surrogates across the cut")
        << QString(max - 2, 'a') + clef + "bb" << QString(max - 2, 'a') + QChar(0x2026);
}

void TestDesktopLayer::boundedText()
{
    QFETCH(QString, text);
    QFETCH(QString, bounded);
    QCOMPARE(Notifications::boundedText(text), bounded);
    QVERIFY(Notifications::boundedText(text).size() <= Notifications::maxTextLength);
    // Cut once is cut for good: a second pass leaves it alone.
    QCOMPARE(Notifications::boundedText(bounded), bounded);
}

// One message of 20 million characters is cut before it reaches a pop-up, which holds the cut text with
// its time stamp and still fits the screen.
void TestDesktopLayer::hugeMessageIsCut()
{
    Notifications::instance()->notify(QString(20000000, 'x'));
    settle();
    QCOMPARE(popups().size(), 1);
    const QString shown = popups().at(0)->text();
    QVERIFY(shown.size() <= DesktopLayer::maxTextLength);
    QVERIFY(shown.endsWith(QString(Notifications::maxTextLength - 1, 'x') + QChar(0x2026)));
    QVERIFY(area().contains(popups().at(0)->geometry()));

    // The layer bounds what reaches it by any other way as well.
    notifyAndSettle({QString(3 * DesktopLayer::maxTextLength, 'y')});
    QCOMPARE(openCount(), 2);
    QTest::mouseClick(Access::closeButton(*popups().at(0)), Qt::LeftButton);
    settle();
    QCOMPARE(popups().size(), 1);
    QCOMPARE(popups().at(0)->text().size(), DesktopLayer::maxTextLength);
}

// A flood of the longest messages keeps every one of them; past the layer's room it says so, once, and says
// again when the operator's closing made room.
void TestDesktopLayer::fullLayerKeepsEveryMessage()
{
    QSignalSpy freed(DesktopLayer::instance(), &DesktopLayer::roomFreed);
    const QString longest(Notifications::maxTextLength, 'm');
    const int sent = int(DesktopLayer::maxWaitingCharacters / (longest.size() + 64)) + 40;
    for (int i = 0; i < sent; ++i)
        DesktopLayer::instance()->notify(longest);
    settle();
    QCOMPARE(openCount(), sent);
    QVERIFY(!DesktopLayer::instance()->hasRoom());
    QCOMPARE(popupWindows(), popups().size());

    // Closing the shown ones brings some of the waiting into view, which frees room.
    while (!DesktopLayer::instance()->hasRoom() && !popups().isEmpty()) {
        QTest::mouseClick(Access::closeButton(*popups().at(0)), Qt::LeftButton);
        settle();
    }
    QVERIFY(DesktopLayer::instance()->hasRoom());
    QCOMPARE(freed.count(), 1);

    QTest::mouseClick(closeAllButton(), Qt::LeftButton);
    settle();
    QCOMPARE(openCount(), 0);
    notifyAndSettle({"after the flood"});
    QCOMPARE(openCount(), 1);
    QCOMPARE(popups().at(0)->text(), QString("after the flood"));
}

// A word of 150 "W" once made a pop-up 2,544 px wide, its title and icon off the screen.
void TestDesktopLayer::longWordStaysOnScreen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wordsWhole");
    QTest::newRow("one long word") << QString(150, 'W') << false;
    QTest::newRow("words that fit a line")
        << "Short words that all fit a line are carried over whole to the next one" << true;
}

void TestDesktopLayer::longWordStaysOnScreen()
{
    QFETCH(QString, text);
    QFETCH(bool, wordsWhole);
    notifyAndSettle({text});
    NotificationWidget* popup = popups().at(0);
    QVERIFY(area().contains(popup->geometry()));
    QCOMPARE(popup->width(), qMin(prefSize(popup).width(), area().width() - 2 * margin()));
    // The text is broken to the width of its box, which shows all of it.
    const QTextEdit* box = Access::textLabel(*popup);
    QVERIFY(box->document()->idealWidth() <= box->viewport()->width());
    QVERIFY(!box->verticalScrollBar()->isVisible());
    QVERIFY(box->document()->size().height() <= box->viewport()->height());
    const QStringList lines = shownLines(box);
    QVERIFY(lines.size() > 1);
    // A long word is broken inside; words that fit a line never are.
    if (wordsWhole)
        for (const QString& line : lines)
            QVERIFY2(line.endsWith(' ') || line == lines.last(), qPrintable(line));
    saveShot(screenShot(), QString("notifications_%1").arg(wordsWhole ? "words" : "long_word"));
}

// A text taller than the screen scrolls inside its pop-up; the title and close button stay in reach and
// "Close all" finds room above it.
void TestDesktopLayer::tallTextScrolls()
{
    QStringList lines;
    for (int i = 1; i <= 300; ++i)
        lines << QString("Line %1 of a long report").arg(i);
    notifyAndSettle({lines.join('\n'), "after it"});
    NotificationWidget* tall = popups().at(0);
    QVERIFY(area().contains(tall->geometry()));
    QVERIFY(area().contains(closeAllButton()->geometry()));
    QVERIFY(closeAllButton()->geometry().bottom() < tall->y());
    QVERIFY(Access::textLabel(*tall)->verticalScrollBar()->isVisible());
    QVERIFY(Access::textLabel(*tall)->verticalScrollBar()->width() >= minTouchSide);
    QVERIFY(Access::textLabel(*tall)->height() >= QFontMetrics(Access::textLabel(*tall)->font()).lineSpacing());
    QVERIFY(area().contains(Access::closeButton(*tall)->geometry().translated(tall->pos())));
    // The other one waits for it.
    QCOMPARE(popups().size(), 1);
    QCOMPARE(openCount(), 2);
    saveShot(screenShot(), "notifications_tall_text");
    // Scrolling is a touch of the text that does not close the message.
    QScrollBar* bar = Access::textLabel(*tall)->verticalScrollBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 5));
    settle();
    QVERIFY(bar->value() > 0);
    QCOMPARE(openCount(), 2);
}

// Every control of the notifications is big enough for a finger.
void TestDesktopLayer::touchSizes()
{
    notifyAndSettle({"one", "two"});
    for (NotificationWidget* popup : popups()) {
        QVERIFY(Access::closeButton(*popup)->width() >= minTouchSide);
        QVERIFY(Access::closeButton(*popup)->height() >= minTouchSide);
    }
    QVERIFY(closeAllButton()->height() >= minTouchSide);
    QVERIFY(closeAllButton()->sizeHint().width() <= closeAllButton()->width());
}

void TestDesktopLayer::threePopupsShot()
{
    window->showFullScreen();
    Notifications::instance()->notify("Boiler 2: temperature above 90 °C");
    Notifications::instance()->notify("Pump 1 stopped by the operator");
    Notifications::instance()->notify("Night mode on at 22:00 in all halls, lights dimmed to 30 %");
    settle();
    QCOMPARE(popups().size(), 3);
    for (NotificationWidget* p : popups())
        QVERIFY(area().contains(p->geometry()));
    QVERIFY(area().contains(closeAllButton()->geometry()));

    // The screen as the operator sees it, with the badged tray icon in its corner.
    saveShot(screenShot(), "notifications_three");
    window->showNormal();
}

QTEST_MAIN(TestDesktopLayer)
#include "tst_desktoplayer.moc"
