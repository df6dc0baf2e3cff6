#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QVector>

class NotificationWidget;
class QSystemTrayIcon;
class QToolButton;
class QWidget;

// The process-wide layer that shows the desktop notifications: pop-ups stacked upwards from the
// bottom-right corner of the main window's screen, a "Close all" button above two or more of them, and
// their number painted as a badge onto the tray icon.
//
// The open pop-ups are capped at what fits the screen's height (the newest is always shown); a new one
// past that closes the oldest. Texts that arrive in one burst are placed together on the next pass of
// the event loop, and of a burst only as many as can be open at once are kept, so a flood of messages
// neither stalls the panel nor piles up windows.
class DesktopLayer : public QObject {
    Q_OBJECT
public:
    // Created on first use, never destroyed.
    static DesktopLayer* instance();

    void setTolvTray(QSystemTrayIcon* t);

    // The badge's place on a tray image of that size.
    static QRectF badgeRect(const QSize& imageSize);
    // The image with the count painted on as a badge; the image itself for a count below 1.
    static QImage badgeImage(const QImage& image, int count);

    // The main window: pop-ups go to its screen and a touched pop-up raises it. Texts are dropped while
    // it is null; it becomes null when the window goes.
    QPointer<QWidget> mainWindow;

public slots:
    void notify(QString s);

private slots:
    void closeAll();
    void clicked();
    void deleted(QObject* o);
    void showPending();

private:
    friend class TestDesktopLayer;

    DesktopLayer();

    void showWidgets();
    void setTrayImage();

    // Not owned: the main window's; null once the window goes.
    QPointer<QSystemTrayIcon> tray;
    QImage trayImage;
    QToolButton* closeAllButton;
    QVector<NotificationWidget*> popups;
    QStringList pendingTexts;
};
