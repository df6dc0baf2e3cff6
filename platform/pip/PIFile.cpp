/*
 * Wraps a QFile as a device. openDevice creates a QFile for path() and opens it with the read and
 * write flags of the device mode, keeping it only when opening succeeds. While closed, file stays
 * null, so readAll returns nothing and write returns -1. The path constructor opens at once, and
 * the destructor closes.
 */
#include "PIFile.h"

#include <QFile>
#include <QFileInfo>

PIString PIFile::FileInfo::name() const
{
    const QString p = path.toQString();
    return PIString(p.mid(p.lastIndexOf('/') + 1));
}

PIString PIFile::FileInfo::extension() const
{
    const PIString n = name();
    const int dot = n.findLast(".");
    // A dot at position 0 is not taken, so ".bashrc" has no extension; "a.tar.gz" gives "gz".
    return dot > 0 ? n.mid(dot + 1) : PIString();
}

PIFile::PIFile(const PIString& path, DeviceMode mode) : PIIODevice(path, mode)
{
    open();
}

PIFile::~PIFile()
{
    close();
}

PIFile::FileInfo PIFile::fileInfo(const PIString& path)
{
    const QFileInfo q(path.toQString());
    FileInfo info;
    info.path = PIString(q.absoluteFilePath());
    // A dangling symbolic link does not exist but is still reported, with only the SymbolicLink
    // flag.
    if (!q.exists() && !q.isSymLink())
        return info;
    info.size = q.isFile() ? q.size() : 0;
    if (q.isFile())
        info.flags |= FileInfo::File;
    if (q.isDir())
        info.flags |= FileInfo::Dir;
    if (q.isSymLink())
        info.flags |= FileInfo::SymbolicLink;
    if (q.isHidden())
        info.flags |= FileInfo::Hidden;
    return info;
}

PIByteArray PIFile::readAll()
{
    if (!file || !(mode() & ReadOnly))
        return PIByteArray();
    return PIByteArray::fromQByteArray(file->readAll());
}

int PIFile::write(const PIByteArray& data)
{
    if (!file || !(mode() & WriteOnly))
        return -1;
    return int(file->write(reinterpret_cast<const char*>(data.data()), data.size()));
}

bool PIFile::openDevice()
{
    auto f = std::make_unique<QFile>(path().toQString());
    QIODevice::OpenMode m = QIODevice::NotOpen;
    if (mode() & ReadOnly)
        m |= QIODevice::ReadOnly;
    if (mode() & WriteOnly)
        m |= QIODevice::WriteOnly;
    if (!f->open(m))
        return false;
    file = std::move(f);
    return true;
}

bool PIFile::closeDevice()
{
    if (!file)
        return false;
    file.reset();
    return true;
}
