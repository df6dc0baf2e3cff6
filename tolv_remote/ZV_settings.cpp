#include "ZV_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

void restrictSettingsFile(const QSettings& settings)
{
    const QString path = settings.fileName();
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Created empty, so nothing is readable before the rights are cut.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
