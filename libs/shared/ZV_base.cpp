/*
 * Stand-alone helpers shared by the library and its programs: identifier checks, program and file
 * lookup, path placeholders, variable names carrying a duration in braces and that duration in
 * milliseconds, random identifiers and MD5 digests, the about-window rows and the one-time
 * start-up. withoutSuffix strips suffixes for findExecutable and findFile, and isNameStart and
 * isNameChar decide what toCName and isCName accept.
 */
#include "ZV_base.h"

#include "AboutWindow.h"
#include "PICollection.h"
#include "PICrypt.h"
#include "ZV_buildinfo.h"
#include "ZV_commands.h"
#include "ZV_wire.h"
#include "gserial.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>
#include <cstring>

namespace {

// ASCII letters and '_' start a name and digits do not; past ASCII any character Qt counts as a
// letter does, so 'é' qualifies and '€' does not.
bool isNameStart(QChar c)
{
    const ushort u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_')
        return true;
    return u > 127 && c.isLetter();
}

bool isNameChar(QChar c)
{
    const ushort u = c.unicode();
    if (isNameStart(c) || (u >= '0' && u <= '9'))
        return true;
    return u > 127 && c.category() == QChar::Number_DecimalDigit;
}

} // namespace

// The '.' is searched only after the last '/' or '\', so dots in directory names stay:
// "C:\v1.2\tool.exe" gives "C:\v1.2\tool"; a file name without a dot comes back unchanged.
QString withoutSuffix(const QString& path)
{
    const int slash = qMax(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    const int dot = path.indexOf('.', slash + 1);
    QString r = dot < 0 ? path : path.left(dot);
    if (r.endsWith('.'))
        r.chop(1);
    return r;
}

bool __ZV_Base_Initializer__::inited = false;

__ZV_Base_Initializer__::__ZV_Base_Initializer__()
{
    // A plain flag is enough: static initialisation runs on the one thread that loads the program.
    if (inited)
        return;
    inited = true;
    // The serial device is offered to the registry under its registered name; when the group does
    // not take it, it is deleted here, as no other pointer to it exists.
    auto* serial = new PIGSerial();
    serial->setName(PIIODevice::registeredName("PIGSerial"));
    if (!PICollection::addToGroup(PIIODevice::registryGroup, serial))
        delete serial;
    QCoreApplication::setOrganizationDomain("org");
    QCoreApplication::setOrganizationName("ZVK");
}

uint32_t generateID()
{
    // Four random bytes read in host byte order; memcpy avoids an unaligned or aliasing pointer
    // cast.
    const PIByteArray bytes = PICrypt::generateRandomBuff(4);
    uint32_t id;
    std::memcpy(&id, bytes.data(), sizeof id);
    return id;
}

PIByteArray dataHash(const PIByteArray& data)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(reinterpret_cast<const char*>(data.data()), data.size());
    return PIByteArray::fromQByteArray(md5.result());
}

void initAbout()
{
    Q_INIT_RESOURCE(shared);
    AboutWindow::addVersion("ZVK", ZV_VERSION " (build " + QString::number(ZV_BUILD_NUMBER) + ')');
    AboutWindow::addVersion("Ui sync", QString::number(ZVWire::syncVersion));
    AboutWindow::addVersion("DOD", "1.17.1 (build " + QString::number(666) + ')');
    AboutWindow::addVersion("Qt", qVersion());
    AboutWindow::addVersion("PIP", "2.17.0 (build " + QString::number(666) + ')');
    AboutWindow::addVersion("sodium", PICrypt::version().toQString());
    AboutWindow::addBuildInfo("Arch", ZV_BUILD_ARCH);
    AboutWindow::addBuildInfo("Compiler", ZV_BUILD_COMPILER);
    AboutWindow::addBuildInfo(ZV_BUILD_SYSTEM, ZV_BUILD_SYSTEM_VERSION);
    AboutWindow::addBuildInfo("Date", ZV_BUILD_DATE);
}

QString toCName(const QString& text)
{
    // Example: " 1:a b " is trimmed to "1:a b", becomes "1_a_b" and, starting with a digit,
    // "_1_a_b"; characters such as '-' are kept, so "a-b" stays "a-b" and fails isCName.
    QString r = text.trimmed();
    for (QChar& c : r)
        if (c == ':' || c == ',' || c == '.' || c == ' ' || c == '\t')
            c = '_';
    if (r.isEmpty() || isNameStart(r.at(0)))
        return r;
    return '_' + r;
}

bool isCName(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || !isNameStart(t.at(0)))
        return false;
    for (int i = 1; i < t.size(); ++i)
        if (!isNameChar(t.at(i)))
            return false;
    return true;
}

QString findExecutable(const QString& name)
{
    // The suffix is dropped before any lookup, so "tool.exe" is searched as "tool"; only a
    // relative name is tried beside the application first.
    const QString stripped = withoutSuffix(name);
    if (QFileInfo(stripped).isRelative()) {
        QString dir = QCoreApplication::applicationDirPath();
        if (dir.endsWith('/') || dir.endsWith('\\'))
            dir.chop(1);
        const QFileInfo beside(dir + '/' + stripped);
        if (beside.exists())
            return beside.absoluteFilePath();
    }
    const QFileInfo given(stripped);
    return given.exists() ? given.absoluteFilePath() : QString();
}

QString parsePath(const QString& path)
{
    QString r = path;
    // Placeholders are replaced wherever they occur, then native separators become '/'; an empty
    // path gives "/".
    r.replace("$home", QDir::homePath());
    r.replace("$documents", QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    r.replace("$downloads", QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    r.replace("$desktop", QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    r = QDir::fromNativeSeparators(r);
    if (!r.endsWith('/'))
        r += '/';
    return r;
}

QPair<QString, QString> splitVar(const QString& text)
{
    QString name = text, duration = "inf";
    // The duration runs from the first '{' to the last '}' after it: "a{b}c}" gives ("a", "b}c");
    // a '}' only before the '{' still counts, so "a}b{c" gives ("a}b", "c").
    const int open = text.indexOf('{');
    if (open >= 0 && text.contains('}')) {
        const QString rest = text.mid(open + 1);
        const int close = rest.lastIndexOf('}');
        duration = close < 0 ? rest : rest.left(close);
        name = text.left(open);
    }
    if (duration.isEmpty())
        duration = "inf";
    return qMakePair(name, duration);
}

QString joinVar(const QString& name, const QString& duration)
{
    return name + '{' + duration + '}';
}

uint64_t varDur(const QString& text)
{
    if (text == "inf")
        return 0;
    // Only the unit's first character counts and case matters: "2 m" is minutes, "2 M" months of
    // 30 days, "5 sec" equals "5 s". Each unit falls through the smaller ones, so "1.5 h" gives
    // 1.5*60*60*1000 = 5400000; an unknown unit leaves the number as milliseconds.
    const QStringList pieces = text.split(' ', Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return 1;
    double v = pieces.at(0).toDouble();
    switch (pieces.at(1).at(0).unicode()) {
    case 'y': v *= 12; Q_FALLTHROUGH();
    case 'M': v *= 30; Q_FALLTHROUGH();
    case 'd': v *= 24; Q_FALLTHROUGH();
    case 'h': v *= 60; Q_FALLTHROUGH();
    case 'm': v *= 60; Q_FALLTHROUGH();
    case 's': v *= 1000; break;
    default: break;
    }
    v = std::trunc(v);
    // Negative, NaN and out-of-range products have no meaningful count; clamp instead of overflowing.
    if (!(v > 0))
        return 0;
    // 2^64 as a double is the first value past uint64_t; anything at or above it saturates.
    if (v >= 18446744073709551616.0)
        return UINT64_MAX;
    return uint64_t(v);
}

QString findFile(const QString& file, const QString& ext, const QString& dir)
{
    // Order for file "lib/a", ext "h", dir "src": "lib/a", "lib/a.h", "src/lib/a", "src/lib/a.h",
    // "include/lib/a", "include/lib/a.h"; an absolute file stops after the first two. The suffix
    // is replaced, so "a.txt" is tried as "a.h".
    if (QFileInfo::exists(file))
        return file;
    const QString withExt = withoutSuffix(file) + '.' + ext;
    if (QFileInfo::exists(withExt))
        return withExt;
    if (QFileInfo(file).isAbsolute())
        return QString();
    QStringList dirs;
    if (!dir.isEmpty())
        dirs << dir;
    dirs << "include";
    for (const QString& d : dirs) {
        const bool joined = file.startsWith('/') || file.startsWith('\\');
        const QString candidate = joined ? d + file : d + '/' + file;
        if (QFileInfo::exists(candidate))
            return candidate;
        const QString candidateExt = withoutSuffix(candidate) + '.' + ext;
        if (QFileInfo::exists(candidateExt))
            return candidateExt;
    }
    return QString();
}

// The library's process-wide objects, built when the library is loaded, after this unit's start-up run,
// and destroyed in reverse order when it is unloaded.
ZVCommands ZVK::commandsDB;
QPIConnection ZVK::connection;
