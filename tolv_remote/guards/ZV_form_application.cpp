/*
 * Backs the application object that a server's QML reads, with each value fetched from Qt's
 * application-wide getters on every call and nothing stored here. Only the application state is
 * relayed as it changes, through stateChanged; the header declares every other value constant.
 */
#include "ZV_form_application.h"

#include <QGuiApplication>

FormApplicationInfo::FormApplicationInfo(QObject* parent) : QObject(parent)
{
    // One signal serves both state and active, so isActive is read again whenever the state
    // changes.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &FormApplicationInfo::stateChanged);
}

QString FormApplicationInfo::name() const
{
    return QCoreApplication::applicationName();
}

QString FormApplicationInfo::displayName() const
{
    return QGuiApplication::applicationDisplayName();
}

QString FormApplicationInfo::version() const
{
    return QCoreApplication::applicationVersion();
}

QString FormApplicationInfo::organization() const
{
    return QCoreApplication::organizationName();
}

QString FormApplicationInfo::domain() const
{
    return QCoreApplication::organizationDomain();
}

Qt::LayoutDirection FormApplicationInfo::layoutDirection() const
{
    return QGuiApplication::layoutDirection();
}

Qt::ApplicationState FormApplicationInfo::state() const
{
    return QGuiApplication::applicationState();
}

bool FormApplicationInfo::isActive() const
{
    // Only ApplicationActive counts; the suspended, hidden and inactive states all read as false.
    return state() == Qt::ApplicationActive;
}

QFont FormApplicationInfo::font() const
{
    return QGuiApplication::font();
}
