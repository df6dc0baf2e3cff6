#pragma once

// The desktop notifications on screen (a user links tolv_core itself).

#include "NotificationWidget.h"

#include <QApplication>
#include <QList>
#include <QWidget>

// Every notification pop-up that is shown now.
inline QList<NotificationWidget*> openPopups()
{
    QList<NotificationWidget*> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<NotificationWidget*>(w))
            if (p->isVisible())
                open << p;
    return open;
}
