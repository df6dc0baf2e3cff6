#pragma once

#include "PIByteArray.h"
#include "QPIConnection.h"

#include <QPair>
#include <QString>

#include <cstdint>

// A random 32-bit identifier; any value, 0 included.
uint32_t generateID();
// The 16-byte MD5 digest of data.
PIByteArray dataHash(const PIByteArray& data);
// Registers the resource bundle "shared" and fills the about window's version and build rows; called
// once at start-up, before the Qt application exists.
void initAbout();

// The text as a C identifier: trimmed, ":,. \t" turned into '_', '_' put in front of a leading non-letter.
QString toCName(const QString& text);
bool isCName(const QString& text);
// The program without its suffix, beside the application first, then as given; empty when missing.
QString findExecutable(const QString& name);
// Expands "$home", "$documents", "$downloads" and "$desktop"; the result ends with "/".
QString parsePath(const QString& path);
// 'temp{5 s}' -> ("temp", "5 s"); no braces or empty braces give the duration "inf".
QPair<QString, QString> splitVar(const QString& text);
QString joinVar(const QString& name, const QString& duration);
// Duration text ("5 s", "1.5 h", "inf") in milliseconds: 0 for "inf" or a bad number, 1 for a text that
// is not exactly a number and a unit.
uint64_t varDur(const QString& text);
// The path without the complete suffix of its file-name part (all after its first '.'), and without a
// trailing '.': "/p/home.proj.bak" -> "/p/home".
QString withoutSuffix(const QString& path);
// The file, or the file with the extension, as given or under dir and then "include"; empty when none.
QString findFile(const QString& file, const QString& ext, const QString& dir = QString());

// The library's one-time start-up, run by the static object below in every unit that includes this
// header, in the library and in the programs built on it: the first run registers the GPIO-switched
// serial device for creation by full path ("gser://...") and sets the Qt organisation name "ZVK" and
// domain "org"; every later run returns at once.
class __ZV_Base_Initializer__ {
public:
    __ZV_Base_Initializer__();

    static bool inited;
};

namespace ZVK {
// A connection object for programs built on the library; nothing in the library uses it.
extern QPIConnection connection;
} // namespace ZVK

static const __ZV_Base_Initializer__ zvBaseInitializer;
