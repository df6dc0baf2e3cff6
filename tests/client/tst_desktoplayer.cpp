// The desktop notifications: pop-up, stacking, "Close all", tray badge and the time stamp. Registered twice,
// at display scale 1.0 and 1.5 (QT_FONT_DPI 96 and 144). With ZV_SHOT_DIR set, the screen with three
// pop-ups and the badged tray icons are written there as PNG for a person to look at.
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
#include <QSystemTrayIcon>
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

QImage plainTrayImage()
{
    QImage image(22, 22, QImage::Format_ARGB32);
    image.fill(QColor(40, 120, 40));
    return image;
}

} // namespace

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
    void floodIsCapped();
    void threePopupsShot();

private:
    static QVector<NotificationWidget*>& popups() { return DesktopLayer::instance()->popups; }
    static QToolButton* closeAllButton() { return DesktopLayer::instance()->closeAllButton; }
    static QImage trayImage();
    static QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static int margin() { return int(appScale() * 8.0); }
    void notifyAndSettle(const QStringList& texts);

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
    return DesktopLayer::instance()
        ->tray->icon()
        .pixmap(QSize(22, 22))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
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
    QTest::newRow("1.0") << 1.0 << 8 << QSize(300, 30);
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
    QCOMPARE(prefSize(newer), button);
    QCOMPARE(newer->sizeHint(), button);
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
    QCOMPARE(popup.titleLabel->text(), QString("ZVK Server"));
    QVERIFY(popup.titleLabel->font().bold());
    QVERIFY(popup.textLabel->wordWrap());
    QCOMPARE(popup.textLabel->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(popup.iconLabel->size(), preferredIconSize(1.5, &popup));
    // The icon grows with the type.
    const QSize small = popup.iconLabel->size();
    QFont larger = popup.font();
    larger.setPixelSize(2 * QFontMetrics(larger).height());
    popup.setFont(larger);
    QCOMPARE(popup.iconLabel->size(), preferredIconSize(1.5, &popup));
    QVERIFY(popup.iconLabel->width() > small.width());

    // Icon, title and close button above the text, which spans the three columns.
    auto* grid = qobject_cast<QGridLayout*>(popup.layout());
    QVERIFY(grid);
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(popup.textLabel), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(QList<int>({row, column, rowSpan, columnSpan}), QList<int>({1, 0, 1, 3}));
    grid->getItemPosition(grid->indexOf(popup.closeButton), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(QList<int>({row, column}), QList<int>({0, 2}));

    // A server's text is never taken for markup.
    popup.setText("<b>boiler</b> & <img src=x>");
    QCOMPARE(popup.textLabel->textFormat(), Qt::PlainText);
    QCOMPARE(popup.text(), QString("<b>boiler</b> & <img src=x>"));
}

void TestDesktopLayer::onePopupAndTwo()
{
    const QImage plain = trayImage();
    notifyAndSettle({"first"});
    QCOMPARE(popups().size(), 1);
    QVERIFY(popups().at(0)->isVisible());
    // In the main window's type, the title bold in the same size.
    QCOMPARE(popups().at(0)->font(), window->font());
    QCOMPARE(popups().at(0)->titleLabel->font().pointSize(), 12);
    QVERIFY(popups().at(0)->titleLabel->font().bold());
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
    QTest::mouseClick(popups().at(closed)->closeButton, Qt::LeftButton);
    settle();
    QCOMPARE(touched.count(), 0);
    QCOMPARE(popups().size(), 1);
    QCOMPARE(popups().at(0), staying);
    QCOMPARE(staying->geometry().bottom(), bottom);
    QVERIFY(!closeAllButton()->isVisible());
    QCOMPARE(trayImage(), DesktopLayer::badgeImage(plain, 1));

    QTest::mouseClick(staying->closeButton, Qt::LeftButton);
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
    // On the text, which does not take the press itself; any button counts.
    QTest::mousePress(popup, Qt::RightButton, {}, popup->textLabel->geometry().center());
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
    QTest::mousePress(popups().at(0), Qt::LeftButton, {}, popups().at(0)->textLabel->geometry().center());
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
    QTest::mouseClick(popups().at(0)->closeButton, Qt::LeftButton);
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

// A flood keeps only the pop-ups that fit above each other on the screen, newest included, and leaves no
// window behind.
void TestDesktopLayer::floodIsCapped()
{
    for (int i = 0; i < 5000; ++i)
        DesktopLayer::instance()->notify(QString("message %1").arg(i));
    settle();
    const int open = popups().size();
    QVERIFY(open > 2);
    QVERIFY(open < 64);
    QCOMPARE(popups().last()->text(), QString("message 4999"));
    QCOMPARE(popups().first()->text(), QString("message %1").arg(5000 - open));
    QVERIFY(closeAllButton()->y() >= area().top());
    // One more would not fit.
    const int height = popups().last()->height() + margin();
    QVERIFY(closeAllButton()->y() - height < area().top());

    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += qobject_cast<NotificationWidget*>(w) ? 1 : 0;
    QCOMPARE(windows, open);

    // Later messages go on replacing the oldest.
    notifyAndSettle({"one more"});
    QCOMPARE(popups().size(), open);
    QCOMPARE(popups().last()->text(), QString("one more"));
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
    QImage screen(area().size(), QImage::Format_ARGB32);
    screen.fill(QColor(70, 80, 90));
    QPainter p(&screen);
    for (NotificationWidget* popup : popups())
        p.drawImage(popup->pos(), popup->grab().toImage());
    p.drawImage(closeAllButton()->pos(), closeAllButton()->grab().toImage());
    p.drawImage(QPoint(4, 4), trayImage().scaled(44, 44));
    p.end();
    saveShot(screen, "notifications_three");
    window->showNormal();
}

QTEST_MAIN(TestDesktopLayer)
#include "tst_desktoplayer.moc"
