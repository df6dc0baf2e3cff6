#pragma once

#include <QString>

// Where update packages are stored, and how a file name that a server sends becomes a file there: only
// the part after its last "/" is used, so nothing the server sends reaches outside the package folder.

// The package folder, ending with "/": the download location plus "/ZVK", or the program's folder when
// there is no download location, then "/packages/Tolv_remote/".
QString packageFolder(const QString& downloadLocation, const QString& programFolder);
// The part of the server's name after its last "/" (all of it when it has none); empty when that part is
// empty, "." or "..", which counts as no name.
QString packageFileName(const QString& serverName);
// Whether a package file lies at the path: a regular file, not a link to one.
bool packageFileExists(const QString& path);
// Removes the entry at the path, a link itself and never what it points to; true when none is left.
bool removePackageFile(const QString& path);
// Writes the bytes as the whole file at the path. They go to a new file in the same folder that takes the
// name only once it is complete, so a link at the path is replaced, never followed, and a failed write
// leaves no part of a package behind. The file is readable by everyone and executable by no one. False
// when the file could not be written.
bool storePackageFile(const QString& path, const char* data, qint64 size);
