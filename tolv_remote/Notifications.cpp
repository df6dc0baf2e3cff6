#include "Notifications.h"

#include "DesktopLayer.h"

#include <QDateTime>

Notifications* Notifications::instance()
{
    static Notifications* source = new Notifications;
    return source;
}

void Notifications::init()
{}

void Notifications::notify(QString s)
{
    if (s.isEmpty())
        return;
    DesktopLayer::instance()->notify(QDateTime::currentDateTime().toString(Qt::TextDate) + " - " + s);
}
