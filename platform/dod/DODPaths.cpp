/*
 * Builds per-user file paths in Qt's standard application folders, creating the folder first.
 */
#include "DODPaths.h"

#include <QDir>
#include <QStandardPaths>

QString DOD::userPath(int type, const QString& name)
{
    // Any type other than 0 picks the data folder.
    const QString folder = QStandardPaths::writableLocation(type == 0 ? QStandardPaths::AppConfigLocation
                                                                      : QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(folder);
    return folder + '/' + name;
}
