#pragma once

// Files that tests lay out in a temporary folder and read back.

#include "PIOwnFileAccess.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

// Writes the whole content, replacing the file, with the folders it needs; false when it cannot be written
// completely.
inline bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// The whole file; empty when it cannot be read. Read as the panel's own file access, so that a test sees
// the panel's files also while a server's form is shown.
inline QByteArray readFile(const QString& path)
{
    const PIOwnFileAccess access;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates empty files at paths relative to dir, with the folders they need.
inline bool touchFiles(const QDir& dir, const QStringList& relativePaths)
{
    for (const QString& relative : relativePaths)
        if (!writeFile(dir.filePath(relative), QByteArray()))
            return false;
    return true;
}

// The permission bits of the entry itself (a link is not followed); -1 when it cannot be looked at.
inline int fileMode(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A shell script that only its owner may read, write and run; false when it cannot be written.
inline bool writeScript(const QString& path, const QByteArray& body)
{
    return writeFile(path, "#!/bin/sh\n" + body)
        && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Every entry below the folder, links and hidden ones included, as sorted paths relative to it. Listed by
// the file system itself, not through Qt's file engines, which the panel's file guard may hold.
inline QStringList entriesBelow(const QString& folder)
{
    QStringList found;
    std::error_code error;
    const std::filesystem::path root(QFile::encodeName(folder).toStdString());
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        found << QFile::decodeName(QByteArray::fromStdString(it->path().lexically_relative(root).string()));
    found.sort();
    return found;
}

// A file as the file system holds it. QSettings and QSaveFile write a new file and rename it over the
// old one, so any write of theirs gives another stamp; equal stamps mean the file was left alone.
struct FileStamp {
    explicit FileStamp(const QString& path)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            inode = st.st_ino;
            modified = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        }
    }
    bool operator==(const FileStamp& o) const { return inode == o.inode && modified == o.modified; }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
    bool exists() const { return inode != 0; }

    ino_t inode = 0;
    long long modified = -1;
};
