/*
 * Translates the text form of device commands to byte patterns and back. Quoted strings become hex
 * tokens, and each token becomes one CommandArgument copy per byte of its type, marking a literal,
 * a wildcard or a numbered slot stored as the complement of its number. prepareCommand encodes
 * literals and the caller's values into those bytes, little-endian unless swapped, and
 * parseCommand matches received bytes against the same entries, decoding each completed slot into
 * values.
 */
#include "ZV_codec.h"

#include <QDebug>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>

using ZV_Designer::CommandArgument;

namespace {

int typeFromKeyword(const QString& keyword)
{
    static const struct {
        const char* word;
        int type;
    } keywords[] = {
        {"sbyte", CommandArgument::Int8},    {"char", CommandArgument::Int8},    {"word", CommandArgument::UInt16},
        {"ushort", CommandArgument::UInt16}, {"sword", CommandArgument::Int16},  {"short", CommandArgument::Int16},
        {"dword", CommandArgument::UInt32},  {"uint", CommandArgument::UInt32},  {"sdword", CommandArgument::Int32},
        {"int", CommandArgument::Int32},     {"qword", CommandArgument::UInt64}, {"ullong", CommandArgument::UInt64},
        {"sqword", CommandArgument::Int64},  {"llong", CommandArgument::Int64},  {"float", CommandArgument::Float},
        {"double", CommandArgument::Double},
    };
    // Keywords match trimmed and case-insensitive; anything else, "byte" and an empty text
    // included, is UInt8.
    const QString word = keyword.trimmed().toLower();
    for (const auto& k : keywords) {
        if (word == QLatin1String(k.word))
            return k.type;
    }
    return CommandArgument::UInt8;
}

// Bytes of a type code; 0 for a code outside the table.
int typeSize(int type)
{
    switch (type) {
    case CommandArgument::UInt8:
    case CommandArgument::Int8: return 1;
    case CommandArgument::UInt16:
    case CommandArgument::Int16: return 2;
    case CommandArgument::UInt32:
    case CommandArgument::Int32:
    case CommandArgument::Float: return 4;
    case CommandArgument::UInt64:
    case CommandArgument::Int64:
    case CommandArgument::Double: return 8;
    default: return 0;
    }
}

template <typename T>
QByteArray littleEndianBytes(T v, bool swap)
{
    // Example: 0x1234 as quint16 gives 34 12, or 12 34 when swapped.
    QByteArray bytes(int(sizeof v), '\0');
    qToLittleEndian(v, bytes.data());
    if (swap)
        std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

template <typename T>
T fromLittleEndianBytes(const QByteArray& bytes)
{
    // Reads sizeof(T) bytes; the caller passes exactly the type's size.
    return qFromLittleEndian<T>(bytes.constData());
}

// Two lower-case hex digits and a blank; a character above 255 stands for 0.
void appendHexByte(QString& hex, QChar c)
{
    const ushort code = c.unicode() > 255 ? 0 : c.unicode();
    hex += QStringLiteral("%1 ").arg(code, 2, 16, QLatin1Char('0'));
}

QChar escapedChar(QChar c)
{
    // Applied only to the character after a backslash inside quotes; "\0" gives byte 00.
    switch (c.unicode()) {
    case '0': return QChar(0);
    case 'n': return QChar('\n');
    case 'r': return QChar('\r');
    case 't': return QChar('\t');
    default: // '"', '\'', '\\' and every other character stand for themselves
        return c;
    }
}

int readSlotNumber(const QString& text)
{
    bool ok = false;
    // Slot numbers are decimal; a bad or negative number becomes slot 0, so "%x" means slot 0.
    const int n = text.toInt(&ok, 10);
    return ok && n >= 0 ? n : 0;
}

int readLiteral(const QString& text)
{
    bool ok = false;
    // Literals are hex, "ff" is 255; bad or negative text gives 0.
    const int v = text.toInt(&ok, 16);
    return ok && v >= 0 ? v : 0;
}

} // namespace

QVector<CommandArgument> packetArgumentsFromText(const QString& text)
{
    QVector<CommandArgument> entries;
    // Tokens are split on single blanks, empty ones and a lone tab skipped. Example: "(word)1234
    // (int)%0" yields two UInt16 entries and four Int32 slot entries, six in all.
    const QStringList tokens = replaceStringToHex(text).split(QLatin1Char(' '));
    for (const QString& token : tokens) {
        if (token.isEmpty() || token == QLatin1String("\t"))
            continue;
        entries += parseArgument(token);
    }
    return entries;
}

QString replaceStringToHex(const QString& text)
{
    QString result;
    QString hex;
    bool inString = false;
    bool escaped = false;
    // Outside quotes text is copied; a quoted string becomes a blank-led run of hex tokens, so
    // x"ab\n" gives "x 61 62 0a ". A string still open at the end contributes nothing.
    for (const QChar c : text) {
        if (!inString) {
            if (c == QLatin1Char('"')) {
                inString = true;
                hex = QStringLiteral(" ");
            } else {
                result += c;
            }
        } else if (escaped) {
            appendHexByte(hex, escapedChar(c));
            escaped = false;
        } else if (c == QLatin1Char('\\')) {
            escaped = true;
        } else if (c == QLatin1Char('"')) {
            result += hex;
            inString = false;
        } else {
            appendHexByte(hex, c);
        }
    }
    return result;
}

QVector<CommandArgument> parseArgument(const QString& token)
{
    CommandArgument entry = getArgument(token);
    QVector<CommandArgument> entries;
    // The copies differ only in byteIndex, 0 to size-1; a zero size yields none.
    entries.reserve(entry.size);
    for (int i = 0; i < entry.size; ++i) {
        entry.byteIndex = i;
        entries.append(entry);
    }
    return entries;
}

CommandArgument getArgument(const QString& token)
{
    // Example: "(~word)%2[speed]" sets swap, type UInt16, size 2, label "speed" and value ~2, that
    // is -3; "(word)1234" is a literal 0x1234; "." and "%." are wildcards. The type group may
    // stand anywhere in the token and is removed before the rest is read.
    CommandArgument entry;
    if (token == QLatin1String(".")) {
        entry.any = true;
        return entry;
    }
    QString rest = token;
    const int open = rest.indexOf(QLatin1Char('('));
    const int close = open < 0 ? -1 : rest.indexOf(QLatin1Char(')'), open + 1);
    if (close >= 0) {
        QString typeText = rest.mid(open + 1, close - open - 1).trimmed().toLower();
        rest.remove(open, close - open + 1);
        if (typeText.startsWith(QLatin1Char('~'))) {
            typeText.remove(0, 1);
            entry.swap = true;
        }
        if (typeText.endsWith(QLatin1Char('~'))) {
            typeText.chop(1);
            entry.swap = true;
        }
        entry.type = typeFromKeyword(typeText);
    }
    entry.size = typeSize(entry.type);

    if (!rest.startsWith(QLatin1Char('%'))) {
        entry.value = readLiteral(rest);
        return entry;
    }
    rest.remove(0, 1);
    const int labelOpen = rest.indexOf(QLatin1Char('['));
    const int labelClose = labelOpen < 0 ? -1 : rest.indexOf(QLatin1Char(']'), labelOpen + 1);
    if (labelClose >= 0) {
        entry.text = rest.mid(labelOpen + 1, labelClose - labelOpen - 1).trimmed();
        rest.remove(labelOpen, labelClose - labelOpen + 1);
    }
    if (rest == QLatin1String("."))
        entry.any = true;
    else
        entry.value = ~readSlotNumber(rest);
    return entry;
}

QByteArray argumentToByteArray(const CommandArgument& entry, const QVariant& value)
{
    // Integers are truncated to the type's width: 300 as UInt8 is 0x2c. Floats and doubles go out
    // as their bit patterns; an unknown type gives an empty array, which prepareCommand rejects.
    switch (entry.type) {
    case CommandArgument::UInt8:
    case CommandArgument::Int8: return littleEndianBytes(quint8(value.toInt()), entry.swap);
    case CommandArgument::UInt16:
    case CommandArgument::Int16: return littleEndianBytes(quint16(value.toInt()), entry.swap);
    case CommandArgument::UInt32:
    case CommandArgument::Int32: return littleEndianBytes(quint32(value.toInt()), entry.swap);
    case CommandArgument::UInt64:
    case CommandArgument::Int64: return littleEndianBytes(quint64(value.toLongLong()), entry.swap);
    case CommandArgument::Float: {
        const float f = value.toFloat();
        quint32 bits;
        std::memcpy(&bits, &f, sizeof bits);
        return littleEndianBytes(bits, entry.swap);
    }
    case CommandArgument::Double: {
        const double d = value.toDouble();
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        return littleEndianBytes(bits, entry.swap);
    }
    default: return QByteArray();
    }
}

QVariant argumentFromByteArray(const CommandArgument& entry, const QByteArray& bytes)
{
    // The first size bytes are used, reversed back when swapped; UInt32 returns as uint and 64-bit
    // types as 64-bit, so no value is cut. A short input or unknown type gives an invalid
    // QVariant.
    const int size = typeSize(entry.type);
    if (size == 0 || bytes.size() < size)
        return QVariant();
    QByteArray value = bytes.left(size);
    if (entry.swap)
        std::reverse(value.begin(), value.end());
    switch (entry.type) {
    case CommandArgument::UInt8: return int(fromLittleEndianBytes<quint8>(value));
    case CommandArgument::Int8: return int(fromLittleEndianBytes<qint8>(value));
    case CommandArgument::UInt16: return int(fromLittleEndianBytes<quint16>(value));
    case CommandArgument::Int16: return int(fromLittleEndianBytes<qint16>(value));
    case CommandArgument::UInt32: return uint(fromLittleEndianBytes<quint32>(value));
    case CommandArgument::Int32: return int(fromLittleEndianBytes<qint32>(value));
    case CommandArgument::UInt64: return quint64(fromLittleEndianBytes<quint64>(value));
    case CommandArgument::Int64: return qint64(fromLittleEndianBytes<qint64>(value));
    case CommandArgument::Float: {
        const quint32 bits = fromLittleEndianBytes<quint32>(value);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    default: { // Double
        const quint64 bits = fromLittleEndianBytes<quint64>(value);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    }
}

QByteArray prepareCommand(const QVector<CommandArgument>& entries, const QVector<QVariant>& values)
{
    QByteArray command;
    command.reserve(entries.size());
    int i = 0;
    // The loop steps by the encoded width, so only the first entry of each group is read. Example:
    // "(word)%0 (word)ff" with values {0x1234}: i=0 writes 34 12, i=2 writes ff 00, four bytes; a
    // slot past values empties the result.
    while (i < entries.size()) {
        const CommandArgument& entry = entries.at(i);
        QByteArray bytes;
        if (entry.isSlot()) {
            if (entry.slot() >= values.size()) {
                qDebug("Invalid arguments count!");
                return QByteArray();
            }
            bytes = argumentToByteArray(entry, values.at(entry.slot()));
        } else {
            bytes = argumentToByteArray(entry, entry.value);
        }
        // An entry whose type and size disagree could not advance; only hand-made entries do that.
        if (bytes.isEmpty() || bytes.size() != entry.size) {
            qDebug("Invalid value!");
            return QByteArray();
        }
        command += bytes;
        i += bytes.size();
    }
    return command;
}

int customArgumentsCount(const QVector<CommandArgument>& entries)
{
    // The highest slot plus one, so slots 0 and 3 need four values; the INT_MAX case keeps slot +
    // 1 from overflowing.
    int count = 0;
    for (const CommandArgument& entry : entries) {
        if (entry.isSlot())
            count = qMax(count, entry.slot() == INT_MAX ? INT_MAX : entry.slot() + 1);
    }
    return count;
}

bool parseCommand(const QByteArray& data, const QVector<CommandArgument>& entries, QVector<QVariant>& values)
{
    // Bytes beyond the entries are ignored. Slot bytes gather in slotBytes, restarted at each
    // byteIndex 0 and decoded at the last byte: "(word)%1" on data 34 12 with empty values gives
    // {invalid, 0x1234}. values grows only up to maxGrownArgumentSlot; a higher slot fails the
    // match.
    if (data.size() < entries.size())
        return false;
    QByteArray slotBytes;
    for (int i = 0; i < entries.size(); ++i) {
        const CommandArgument& entry = entries.at(i);
        const quint8 byte = quint8(data.at(i));
        if (entry.any)
            continue;
        if (!entry.isSlot()) {
            if (entry.size <= 1) {
                if (byte != entry.value)
                    return false;
            } else {
                // Wider literals are compared with their encoding, byte by byte.
                const QByteArray expected = argumentToByteArray(entry, entry.value);
                if (entry.byteIndex < 0 || entry.byteIndex >= expected.size()
                    || byte != quint8(expected.at(entry.byteIndex)))
                    return false;
            }
            continue;
        }
        if (entry.byteIndex == 0)
            slotBytes = QByteArray(qMax(entry.size, 0), '\0');
        if (entry.byteIndex < 0 || entry.byteIndex >= slotBytes.size())
            continue;
        slotBytes[entry.byteIndex] = char(byte);
        const int slot = entry.slot();
        if (entry.byteIndex != entry.size - 1)
            continue;
        if (values.size() <= slot) {
            if (slot > maxGrownArgumentSlot) {
                qDebug("Argument slot %d is beyond the values given!", slot);
                return false;
            }
            values.resize(slot + 1);
        }
        values[slot] = argumentFromByteArray(entry, slotBytes);
    }
    return true;
}
