/*
 * Keeps desktop notifications as a queue of waiting texts and a list of shown pop-ups, and lays
 * them out in one pass. notify() queues a text and schedules at most one deferred showWidgets()
 * per burst. showWidgets() moves waiting texts into pop-ups while they fit, stacks the pop-ups
 * upwards from the screen's bottom-right corner and repaints the tray badge. Each pop-up's
 * destruction re-runs the layout, so waiting texts move into the space it frees. waitingCharacters
 * tracks the cost of the queue; roomFreed() fires when it drops back under the bound.
 */
#include "DesktopLayer.h"

#include "DisplayScale.h"
#include "NotificationWidget.h"
#include "prefSize.h"

#include <QDebug>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

DesktopLayer* DesktopLayer::instance()
{
    // Never deleted; the layer lives as long as the process.
    static DesktopLayer* layer = new DesktopLayer;
    return layer;
}

DesktopLayer::DesktopLayer() : closeAllButton(new QToolButton)
{
    // A frameless top-level window of its own, so it can float above the pop-ups outside any other
    // window.
    closeAllButton->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    closeAllButton->setText("Close all");
    connect(closeAllButton, &QToolButton::clicked, this, &DesktopLayer::closeAll);
}

void DesktopLayer::setTolvTray(QSystemTrayIcon* t)
{
    tray = t;
    if (!t)
        return;
    const QIcon icon = t->icon();
    // Taken once at the largest size the icon offers, up to 1024 square, so each badge is painted
    // on a sharp base; a null tray keeps the old image.
    trayImage = icon.pixmap(icon.actualSize(QSize(1024, 1024))).toImage();
}

QRectF DesktopLayer::badgeRect(const QSize& imageSize)
{
    const int w = imageSize.width(), h = imageSize.height();
    // The lower-right part of the image: for 64×64, x and y 32, about 30.5 on each side.
    return QRectF(w / 2, h / 2, w / 2.1, h / 2.1);
}

QImage DesktopLayer::badgeImage(const QImage& image, int count)
{
    QImage badged = image;
    if (count < 1 || badged.isNull())
        return badged;
    const QRectF r = badgeRect(badged.size());
    QPainter p(&badged);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(160, 160, 255));
    p.drawRoundedRect(r, 50, 50, Qt::RelativeSize);
    p.setPen(Qt::black);
    QFont font("DejaVu Sans");
    // For a 64 pixel icon the badge is about 30.5 high, giving 27 pixel digits; if "1234" measured
    // 60 wide, the size would drop to 27 × 30.5 / 60, about 13.
    font.setPixelSize(qMax(1, int(r.height() / 1.1)));
    const QString number = QString::number(count);
    // However many messages are open, the whole number stays inside the badge.
    const int width = QFontMetrics(font).horizontalAdvance(number);
    if (width > r.width())
        font.setPixelSize(qMax(1, int(font.pixelSize() * r.width() / width)));
    p.setFont(font);
    p.drawText(r, Qt::AlignCenter, number);
    return badged;
}

int DesktopLayer::openCount() const
{
    return popups.size() + waiting.size();
}

void DesktopLayer::notify(QString s)
{
    if (!mainWindow)
        return;
    const QString text = Notifications::boundedText(s, maxTextLength);
    waiting.enqueue(text);
    waitingCharacters += waitingCost(text);
    // Many calls in one burst cost one deferred layout pass, not one each.
    if (!placementQueued) {
        placementQueued = true;
        QMetaObject::invokeMethod(this, &DesktopLayer::showWidgets, Qt::QueuedConnection);
    }
}

bool DesktopLayer::hasRoom() const
{
    return waitingCharacters < maxWaitingCharacters;
}

void DesktopLayer::forgetWaiting(qint64 cost)
{
    const bool hadRoom = hasRoom();
    waitingCharacters -= cost;
    // Signals only on the step from full to not full, not on every removal.
    if (!hadRoom && hasRoom())
        emit roomFreed();
}

qint64 DesktopLayer::waitingCost(const QString& text)
{
    // The keeping of an entry (its string's header, its place in the queue) counts as 64 characters, so
    // that a flood of empty-looking messages is bounded too.
    return text.size() + 64;
}

void DesktopLayer::showWidgets()
{
    // Cleared first, so a notify() during this pass schedules another one.
    placementQueued = false;
    const QScreen* screen =
        mainWindow && mainWindow->screen() ? mainWindow->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const int m = int(appScale(mainWindow) * 8.0);
    if (mainWindow)
        closeAllButton->setFont(mainWindow->font());
    const QSize button = prefSize(closeAllButton);
    // The width is capped to the screen less its margins; the height is at least minTouchSide.
    closeAllButton->resize(qMin(button.width(), area.width() - 2 * m), qMax(button.height(), minTouchSide));

    if (mainWindow)
        showWaiting(area, m);

    // The newest shown lowest, each older one above it, "Close all" on top.
    int y = area.height();
    for (int i = popups.size() - 1; i >= 0; --i) {
        NotificationWidget* popup = popups.at(i);
        y -= m + popup->height();
        popup->move(area.x() + area.width() - popup->width() - m, area.y() + y);
        popup->show();
    }
    y -= m + closeAllButton->height();
    closeAllButton->move(area.x() + area.width() - closeAllButton->width() - m, area.y() + y);
    // Waiting texts count too, so the button can show beside a single visible pop-up.
    closeAllButton->setVisible(openCount() >= 2);
    setTrayImage();
}

void DesktopLayer::showWaiting(const QRect& area, int margin)
{
    // Room is kept for "Close all" above the stack, also for a single message that fills the screen.
    const int buttonRoom = margin + closeAllButton->height();
    const QSize room(area.width() - 2 * margin, area.height() - margin - buttonRoom - margin);
    int used = 0;
    for (const NotificationWidget* popup : qAsConst(popups))
        used += margin + popup->height();
    while (!waiting.isEmpty()) {
        auto* popup = new NotificationWidget;
        // In the main window's type, to match it on the panel.
        popup->setFont(mainWindow->font());
        popup->setText(waiting.head());
        popup->fitInto(room);
        // The first pop-up is always kept, even if it is taller than the room; later ones stop the
        // loop and stay at the head of the queue, in order.
        if (!popups.isEmpty() && used + margin + popup->height() + buttonRoom > area.height()) {
            delete popup;
            return;
        }
        // Dequeued only once the pop-up is kept, so a text that does not fit is never lost.
        forgetWaiting(waitingCost(waiting.dequeue()));
        connect(popup, &NotificationWidget::clicked, this, &DesktopLayer::clicked);
        connect(popup, &QObject::destroyed, this, &DesktopLayer::deleted);
        popups.append(popup);
        used += margin + popup->height();
    }
}

void DesktopLayer::setTrayImage()
{
    if (!tray)
        return;
    tray->setIcon(QIcon(QPixmap::fromImage(badgeImage(trayImage, openCount()))));
}

void DesktopLayer::deleted(QObject* o)
{
    // o is only a QObject by now: compare without casting down.
    popups.erase(std::remove_if(popups.begin(), popups.end(), [o](const QObject* p) { return p == o; }), popups.end());
    // Re-laying out here lets waiting texts fill the space of the closed pop-up.
    showWidgets();
}

void DesktopLayer::clicked()
{
    if (!mainWindow)
        return;
    // A kiosk window stays full screen.
    if (mainWindow->isFullScreen())
        mainWindow->show();
    else
        mainWindow->showNormal();
    mainWindow->activateWindow();
    mainWindow->raise();
    mainWindow->setFocus(Qt::OtherFocusReason);
}

void DesktopLayer::closeAll()
{
    for (NotificationWidget* popup : qAsConst(popups))
        popup->deleteLater();
    // Cleared at once, so the later destroyed() signals find nothing left to remove.
    popups.clear();
    waiting.clear();
    // Brings the count to zero and signals roomFreed() if the queue had been full.
    forgetWaiting(waitingCharacters);
    closeAllButton->hide();
    setTrayImage();
}
