#pragma once

// Files that tests lay out in a temporary folder.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// Writes the whole content, replacing the file; false when it cannot be written completely.
inline bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Creates empty files at paths relative to dir, with the folders they need.
inline bool touchFiles(const QDir& dir, const QStringList& relativePaths)
{
    for (const QString& relative : relativePaths) {
        const QString path = dir.filePath(relative);
        if (!dir.mkpath(QFileInfo(path).path()) || !writeFile(path, QByteArray()))
            return false;
    }
    return true;
}

// Every entry below the folder, links and hidden ones included, as sorted paths relative to it.
inline QStringList entriesBelow(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}
