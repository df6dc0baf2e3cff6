#pragma once

// The panel's settings as the window and connection tests see them (in the test's own HOME).

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QString>

// The application names the program gives itself at start, under which its user files lie.
inline void nameAsThePanel()
{
    QCoreApplication::setOrganizationName("ZVK");
    QCoreApplication::setApplicationName("ZVK_Tolv_remote");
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
