/*
 * Implements the PIString members that are not inline. It builds texts from UTF-8, Latin-1 and
 * numbers, formats byte counts, and encodes back to bytes through PIByteArray. It also computes a
 * portable hash, edits the text in place, splits it into a PIStringList and reads loose boolean
 * words.
 */
#include "PIString.h"

#include "PIByteArray.h"
#include "PIStringList.h"

PIString::PIString(const char* utf8) : text(QString::fromUtf8(utf8))
{}

PIString::PIString(const std::string& utf8) : text(QString::fromStdString(utf8))
{}

PIString::PIString(char16_t c) : text(QChar(c))
{}

PIString PIString::fromUTF8(const char* data, int size)
{
    // A negative size (the default -1) reads up to the terminating NUL.
    return QString::fromUtf8(data, size);
}

PIString PIString::fromUTF8(const PIByteArray& data)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data.data()), data.size());
}

PIString PIString::fromAscii(const char* data, int size)
{
    return QString::fromLatin1(data, size);
}

PIString PIString::fromNumber(long long n, int base)
{
    return QString::number(n, base);
}

PIString PIString::fromNumber(unsigned long long n, int base)
{
    return QString::number(n, base);
}

PIString PIString::fromNumber(double n, char format, int precision)
{
    return QString::number(n, format, precision);
}

PIString PIString::readableSize(long long bytes)
{
    // Five units, so the loop below stops at index 4 and anything larger stays in PiB.
    static const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
    // Values in (-1024, 1024) print whole, e.g. 512 gives "512 B"; negative values take the same
    // path.
    if (bytes < 1024 && bytes > -1024)
        return QString::number(bytes) + " B";
    double v = double(bytes);
    int unit = -1;
    // 1536 is divided once, giving 1.5 at unit 0, so "1.5 KiB"; 3·1024³ is divided three times,
    // giving 3.0 at unit 2, so "3.0 GiB".
    while ((v >= 1024.0 || v <= -1024.0) && unit < 4) {
        v /= 1024.0;
        ++unit;
    }
    return QString::number(v, 'f', 1) + ' ' + units[unit];
}

PIByteArray PIString::toUTF8() const
{
    return PIByteArray::fromQByteArray(text.toUtf8());
}

PIByteArray PIString::toAscii() const
{
    return PIByteArray::fromQByteArray(text.toLatin1());
}

uint32_t PIString::hash() const
{
    uint32_t h = 0x811C9DC5u;
    // Each code unit feeds its low byte and then its high byte, so the result does not depend on
    // host byte order. For example, 'A' (0x0041) feeds 0x41, then 0x00.
    for (QChar c : text) {
        const uint16_t unit = c.unicode();
        h = (h ^ (unit & 0xFFu)) * 0x01000193u;
        h = (h ^ (unit >> 8)) * 0x01000193u;
    }
    return h;
}

PIString& PIString::cutRight(int n)
{
    // chop with n at or above the size leaves an empty text.
    text.chop(n);
    return *this;
}

PIString& PIString::cutLeft(int n)
{
    text.remove(0, n);
    return *this;
}

PIString& PIString::replaceAll(const PIString& what, const PIString& with)
{
    text.replace(what.text, with.text);
    return *this;
}

PIStringList PIString::split(const PIString& separator, bool keepEmpty) const
{
    return PIStringList::fromQStringList(
        text.split(separator.text, keepEmpty ? Qt::KeepEmptyParts : Qt::SkipEmptyParts));
}

bool PIString::toBool() const
{
    // Case and surrounding spaces are ignored. "Yes" and " 2 " give true; "no", "abc" and "" give
    // false, because toInt yields 0 for them.
    const QString t = text.trimmed().toLower();
    return t == "true" || t == "yes" || t == "on" || t.toInt() != 0;
}

std::ostream& operator<<(std::ostream& s, const PIString& v)
{
    return s << v.toStdString();
}
