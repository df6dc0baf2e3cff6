#pragma once

#include "Notifications.h"
#include "ZV_test_access.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QRectF>
#include <QString>
#include <QVector>

class NotificationWidget;
class QSystemTrayIcon;
class QToolButton;
class QWidget;

// The process-wide layer that shows the desktop notifications: pop-ups stacked upwards from the
// bottom-right corner of the main window's screen, a "Close all" button above them while two or more
// messages are open, and the number of open messages painted as a badge onto the tray icon.
//
// Every message stays open until the operator closes it. As many as fit the screen are shown, oldest
// first; the others wait, in order of arrival, and move into view as shown ones close. Texts that arrive
// in one burst are placed together on the next pass of the event loop, so a flood of messages does not
// stall the panel.
class DesktopLayer : public QObject {
    Q_OBJECT
public:
    // The longest text a pop-up holds whole: a message and its time stamp.
    static constexpr int maxTextLength = Notifications::maxTextLength + 64;
    // The characters that the waiting messages hold together (each counts 64 more for its keeping) before
    // the layer has no room: its source is then asked to hold further messages back until roomFreed().
    static constexpr qint64 maxWaitingCharacters = 8 << 20;

    // Created on first use, never destroyed.
    static DesktopLayer* instance();

    void setTolvTray(QSystemTrayIcon* t);

    // The messages not closed yet: those shown and those waiting for room.
    int openCount() const;
    // False while the waiting messages hold maxWaitingCharacters or more. A message given then is still
    // kept: the bound is the source's to keep.
    bool hasRoom() const;

    // The badge's place on a tray image of that size.
    static QRectF badgeRect(const QSize& imageSize);
    // The image with the count painted on as a badge; the image itself for a count below 1.
    static QImage badgeImage(const QImage& image, int count);

    // The main window: pop-ups go to its screen and a touched pop-up raises it. Texts are dropped while
    // it is null; it becomes null when the window goes.
    QPointer<QWidget> mainWindow;

public slots:
    void notify(QString s);

signals:
    // The layer had no room and has some again.
    void roomFreed();

private slots:
    void closeAll();
    void clicked();
    void deleted(QObject* o);
    void showWidgets();

private:
    friend struct ZVTestAccess<DesktopLayer>;

    DesktopLayer();

    // Brings waiting messages into view while they fit below the room that "Close all" needs.
    void showWaiting(const QRect& area, int margin);
    void setTrayImage();
    static qint64 waitingCost(const QString& text);
    // Takes a waiting message's share off and says when that makes room again.
    void forgetWaiting(qint64 cost);

    // Not owned: the main window's; null once the window goes.
    QPointer<QSystemTrayIcon> tray;
    QImage trayImage;
    QToolButton* closeAllButton;
    // The shown pop-ups, oldest first; not owned (each pop-up deletes itself).
    QVector<NotificationWidget*> popups;
    // The messages that wait for room, oldest first, and what they hold together.
    QQueue<QString> waiting;
    qint64 waitingCharacters = 0;
    bool placementQueued = false;
};
