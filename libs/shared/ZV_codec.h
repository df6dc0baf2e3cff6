#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

namespace ZV_Designer {

// One byte position of a command pattern. A typed token gives `size` equal entries, byteIndex 0..size-1.
struct CommandArgument {
    enum Type : int {
        UInt8 = 0,
        Int8 = 1,
        UInt16 = 2,
        Int16 = 3,
        UInt32 = 4,
        Int32 = 5,
        UInt64 = 6,
        Int64 = 7,
        Float = 8,
        Double = 9
    };

    // An argument slot keeps the bitwise complement of its number in value, so every slot is negative.
    bool isSlot() const { return !any && value < 0; }
    int slot() const { return ~value; }

    // The slot's label, the text in square brackets; the codec never reads it.
    QString text;
    // A literal's value (0 or more), ~N for slot N, 0 for a wildcard.
    int value = 0;
    int type = UInt8;
    int size = 1;
    int byteIndex = 0;
    // The value's bytes are big-endian.
    bool swap = false;
    // Wildcard: not compared when matching; sent as zero bytes.
    bool any = false;
};

} // namespace ZV_Designer

Q_DECLARE_TYPEINFO(ZV_Designer::CommandArgument, Q_MOVABLE_TYPE);

// parseCommand grows the values up to this slot by itself; the value of a higher slot is stored only
// where the caller's values already reach, so that a pattern's number never makes it allocate much.
constexpr int maxGrownArgumentSlot = 1023;

// A pattern text such as 'A5 %0(word~) "ok" .' as one entry per byte.
QVector<ZV_Designer::CommandArgument> packetArgumentsFromText(const QString& text);
// Quoted strings (with \" \' \0 \\ \n \r \t escapes) become blank-separated hex tokens; an unclosed
// string is dropped.
QString replaceStringToHex(const QString& text);
// One token's entries, `size` of them.
QVector<ZV_Designer::CommandArgument> parseArgument(const QString& token);
// One token's entry with byteIndex 0: ".", a hex literal, or %N / %[label]N / %[label]. with an optional
// "(type)" anywhere in it; a '~' at either end of the type makes it big-endian. A slot number that is
// not a number of int, or negative, counts as 0.
ZV_Designer::CommandArgument getArgument(const QString& token);

// The value in the entry's type and byte order; empty for an unknown type.
QByteArray argumentToByteArray(const ZV_Designer::CommandArgument& entry, const QVariant& value);
// The first `size` bytes read as the entry's type; invalid for an unknown type or too few bytes.
QVariant argumentFromByteArray(const ZV_Designer::CommandArgument& entry, const QByteArray& bytes);

// The bytes of a command; empty (with a debug line) when a slot has no value or a value does not fit.
QByteArray prepareCommand(const QVector<ZV_Designer::CommandArgument>& entries, const QVector<QVariant>& values);
// The highest slot number plus one (at most INT_MAX); 0 without slots.
int customArgumentsCount(const QVector<ZV_Designer::CommandArgument>& entries);
// Matches received bytes (extra trailing bytes ignored) and stores the slots' values, growing values as
// needed up to maxGrownArgumentSlot; a higher slot that values does not reach ends it with false and a
// debug line. Values are never cleared: those stored before a mismatch stay.
bool parseCommand(const QByteArray& data, const QVector<ZV_Designer::CommandArgument>& entries,
                  QVector<QVariant>& values);
