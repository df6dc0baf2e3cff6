#include "DesktopLayer.h"

#include "DisplayScale.h"
#include "NotificationWidget.h"
#include "prefSize.h"

#include <QFont>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace {

// More texts than this are never placed at once: more pop-ups do not fit on any screen.
constexpr int maxPendingTexts = 64;

} // namespace

DesktopLayer* DesktopLayer::instance()
{
    static DesktopLayer* layer = new DesktopLayer;
    return layer;
}

DesktopLayer::DesktopLayer() : closeAllButton(new QToolButton)
{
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
    trayImage = icon.pixmap(icon.actualSize(QSize(1024, 1024))).toImage();
}

QRectF DesktopLayer::badgeRect(const QSize& imageSize)
{
    const int w = imageSize.width(), h = imageSize.height();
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
    font.setPixelSize(qMax(1, int(r.height() / 1.1)));
    p.setFont(font);
    p.drawText(r, Qt::AlignCenter, QString::number(count));
    return badged;
}

void DesktopLayer::notify(QString s)
{
    if (!mainWindow)
        return;
    pendingTexts.append(s);
    if (pendingTexts.size() > maxPendingTexts)
        pendingTexts.removeFirst();
    if (pendingTexts.size() == 1)
        QMetaObject::invokeMethod(this, &DesktopLayer::showPending, Qt::QueuedConnection);
}

void DesktopLayer::showPending()
{
    const QStringList texts = pendingTexts;
    pendingTexts.clear();
    if (texts.isEmpty() || !mainWindow)
        return;
    for (const QString& text : texts) {
        auto* popup = new NotificationWidget;
        connect(popup, &NotificationWidget::clicked, this, &DesktopLayer::clicked);
        connect(popup, &QObject::destroyed, this, &DesktopLayer::deleted);
        // In the main window's type, to match it on the panel.
        popup->setFont(mainWindow->font());
        popup->setText(text);
        popups.append(popup);
    }
    showWidgets();
}

void DesktopLayer::showWidgets()
{
    const QScreen* screen =
        mainWindow && mainWindow->screen() ? mainWindow->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const int m = int(appScale(mainWindow) * 8.0);
    if (mainWindow)
        closeAllButton->setFont(mainWindow->font());
    closeAllButton->resize(prefSize(closeAllButton));

    // The newest pop-ups that fit, with room for "Close all" above them; the newest one always stays.
    int y = area.height();
    int kept = 0;
    for (int i = popups.size() - 1; i >= 0; --i) {
        NotificationWidget* popup = popups.at(i);
        popup->adjustSize();
        const int top = y - (m + popup->height());
        if (kept > 0 && top - (m + closeAllButton->height()) < 0)
            break;
        y = top;
        ++kept;
    }
    const int closed = popups.size() - kept;
    for (int i = 0; i < closed; ++i)
        popups.at(i)->deleteLater();
    popups.remove(0, closed);

    y = area.height();
    for (int i = popups.size() - 1; i >= 0; --i) {
        NotificationWidget* popup = popups.at(i);
        y -= m + popup->height();
        popup->move(area.x() + area.width() - popup->width() - m, area.y() + y);
        popup->show();
    }
    y -= m + closeAllButton->height();
    closeAllButton->move(area.x() + area.width() - closeAllButton->width() - m, area.y() + y);
    closeAllButton->setVisible(popups.size() >= 2);
    setTrayImage();
}

void DesktopLayer::setTrayImage()
{
    if (!tray)
        return;
    tray->setIcon(QIcon(QPixmap::fromImage(badgeImage(trayImage, popups.size()))));
}

void DesktopLayer::deleted(QObject* o)
{
    // o is only a QObject by now: compare without casting down.
    popups.erase(std::remove_if(popups.begin(), popups.end(), [o](const QObject* p) { return p == o; }), popups.end());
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
    popups.clear();
    closeAllButton->hide();
}
