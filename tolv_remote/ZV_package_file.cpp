#include "ZV_package_file.h"

#include "PIOwnFileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString packageFolder(const QString& downloadLocation, const QString& programFolder)
{
    const QString base = downloadLocation.isEmpty() ? programFolder : downloadLocation + "/ZVK";
    return base + "/packages/Tolv_remote/";
}

QString packageFileName(const QString& serverName)
{
    const QString name = serverName.mid(serverName.lastIndexOf('/') + 1);
    if (name.isEmpty() || name == "." || name == "..")
        return QString();
    return name;
}

// The package folder is the panel's own while a server's form is shown.
bool packageFileExists(const QString& path)
{
    const PIOwnFileAccess access;
    const QFileInfo entry(path);
    return entry.isFile() && !entry.isSymLink();
}

bool removePackageFile(const QString& path)
{
    const PIOwnFileAccess access;
    const QFileInfo entry(path);
    if (!entry.exists() && !entry.isSymLink())
        return true;
    if (entry.isDir() && !entry.isSymLink())
        return false;
    return QFile::remove(path);
}

bool storePackageFile(const QString& path, const char* data, qint64 size)
{
    // The save file resolves a link at the path and would write where it points: the link goes first.
    if (!removePackageFile(path))
        return false;
    const PIOwnFileAccess access;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                        | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // An uncommitted file is discarded with its temporary file.
    return file.write(data, size) == size && file.commit();
}
