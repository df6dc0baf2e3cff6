#include "PIDir.h"

#include <QDir>

bool PIDir::isExists() const
{
    return QDir(dirPath.toQString()).exists();
}

bool PIDir::make() const
{
    return QDir().mkpath(dirPath.toQString());
}

std::vector<PIFile::FileInfo> PIDir::entries() const
{
    std::vector<PIFile::FileInfo> list;
    const QDir dir(dirPath.toQString());
    if (!dir.exists())
        return list;
    const auto names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& n : names)
        list.push_back(PIFile::fileInfo(PIString(dir.filePath(n))));
    return list;
}
