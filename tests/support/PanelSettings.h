#pragma once

// The panel's settings as the window and connection tests see them (in the test's own HOME).

#include "PIOwnFileAccess.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QVariant>

// The application names the program gives itself at start, under which its user files lie.
inline void nameAsThePanel()
{
    QCoreApplication::setOrganizationName("ZVK");
    QCoreApplication::setApplicationName("ZVK_Tolv_remote");
}

// The settings file as QSettings("ZVK", "TolvRemote") names it, spelled out so that naming it reads nothing.
inline QString panelSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/ZVK/TolvRemote.conf";
}

// What the panel stored under the key, read as the panel's own file access: a server's form may be shown.
inline QVariant storedSetting(const QString& key)
{
    const PIOwnFileAccess access;
    return QSettings("ZVK", "TolvRemote").value(key);
}

// Empties the panel's settings and removes their file, as before a first start.
inline void clearPanelSettings()
{
    QString path;
    {
        QSettings settings("ZVK", "TolvRemote");
        path = settings.fileName();
        settings.clear();
        settings.sync();
    }
    QFile::remove(path);
}
