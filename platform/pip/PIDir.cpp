/*
 * Lists a directory's entries, hidden and system ones included, as file information that
 * PIFile::fileInfo builds from each entry's full path.
 */
#include "PIDir.h"

#include <QDir>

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
