/*
 * Implements a buffer whose readable bytes start at offset inside a QByteArray: reads advance the
 * offset, writes append at the end, and compact() moves the rest down when the consumed prefix is
 * worth reclaiming. The stream operators write fixed-size values little-endian and write strings,
 * byte arrays and lists behind an int32 count; each reader checks that the whole value is present
 * before consuming anything.
 */
#include "PIByteArray.h"

#include "PIDateTime.h"
#include "PIString.h"
#include "PIStringList.h"

#include <QtEndian>

#include <cstring>

PIByteArray::PIByteArray(std::initializer_list<uint8_t> list)
{
    bytes.reserve(int(list.size()));
    for (uint8_t b : list)
        bytes.append(char(b));
}

// QByteArray::data() detaches shared storage, so this may copy.
uint8_t* PIByteArray::data()
{
    return reinterpret_cast<uint8_t*>(bytes.data()) + offset;
}

void PIByteArray::compact()
{
    if (offset) {
        bytes.remove(0, offset);
        offset = 0;
    }
}

// Compacting first makes n count readable bytes; only bytes beyond the old length get the fill.
void PIByteArray::resize(int n, uint8_t fill)
{
    compact();
    const int old = bytes.size();
    bytes.resize(n);
    if (n > old)
        std::memset(bytes.data() + old, fill, size_t(n - old));
}

// With 5000 bytes consumed of 6000 stored the prefix is dropped first; with 5000 of 20000 it
// stays.
PIByteArray& PIByteArray::append(const void* src, int count)
{
    if (count <= 0)
        return *this;
    // Reclaim consumed space only when it is worth the move.
    if (offset > 4096 && offset > bytes.size() / 2)
        compact();
    bytes.append(static_cast<const char*>(src), count);
    return *this;
}

// Clamps instead of failing: on 10 bytes, mid(8, 5) gives 2 bytes and mid(12) gives none. The
// result starts at offset 0 with ReadOk.
PIByteArray PIByteArray::mid(int start, int count) const
{
    const int n = size();
    if (start < 0)
        start = 0;
    if (start > n)
        start = n;
    if (count < 0 || count > n - start)
        count = n - start;
    return fromQByteArray(bytes.mid(offset + start, count));
}

void PIByteArray::consume(int count)
{
    if (count <= 0)
        return;
    // Consuming everything frees the storage and resets offset; the read status is kept.
    if (count >= size()) {
        bytes.clear();
        offset = 0;
        return;
    }
    offset += count;
}

bool PIByteArray::take(void* dst, int count)
{
    // A count of 0 succeeds and consumes nothing.
    if (count < 0 || count > size()) {
        setReadStatus(ReadShort);
        return false;
    }
    if (count)
        std::memcpy(dst, constData(), size_t(count));
    consume(count);
    return true;
}

bool operator==(const PIByteArray& a, const PIByteArray& b)
{
    // Compares only readable bytes; offset and read status do not matter.
    return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), size_t(a.size())) == 0);
}

namespace {

template <typename T>
PIByteArray& writeLE(PIByteArray& b, T v)
{
    const T le = qToLittleEndian(v);
    return b.append(&le, int(sizeof(T)));
}

template <typename T>
PIByteArray& readLE(PIByteArray& b, T& v)
{
    // On a short read v keeps its value.
    T le;
    if (b.take(&le, int(sizeof(T))))
        v = qFromLittleEndian(le);
    return b;
}

// Peeks the int32 count at the front; ReadShort when there is none.
bool peekCount(PIByteArray& b, int32_t& n)
{
    if (b.size() < 4) {
        b.setReadStatus(PIByteArray::ReadShort);
        return false;
    }
    // Only peeks: callers consume count and payload together after checking both.
    n = qFromLittleEndian<int32_t>(b.constData());
    return true;
}

} // namespace

PIByteArray& operator<<(PIByteArray& b, uint8_t v)
{
    return b.append(v);
}
PIByteArray& operator<<(PIByteArray& b, uint16_t v)
{
    return writeLE(b, v);
}
PIByteArray& operator<<(PIByteArray& b, int32_t v)
{
    return writeLE(b, v);
}
PIByteArray& operator<<(PIByteArray& b, uint32_t v)
{
    return writeLE(b, v);
}
PIByteArray& operator<<(PIByteArray& b, int64_t v)
{
    return writeLE(b, v);
}
PIByteArray& operator<<(PIByteArray& b, uint64_t v)
{
    return writeLE(b, v);
}

PIByteArray& operator<<(PIByteArray& b, double v)
{
    uint64_t bits;
    // The IEEE bit pattern travels as a little-endian uint64.
    std::memcpy(&bits, &v, sizeof bits);
    return writeLE(b, bits);
}

PIByteArray& operator<<(PIByteArray& b, const PIString& v)
{
    // A count of 16-bit units, then each unit: "ab" becomes 02 00 00 00 61 00 62 00.
    b << int32_t(v.size());
    for (int i = 0; i < v.size(); ++i)
        b << uint16_t(v.at(i));
    return b;
}

PIByteArray& operator<<(PIByteArray& b, const PIByteArray& v)
{
    b << int32_t(v.size());
    return b.append(v);
}

PIByteArray& operator<<(PIByteArray& b, const PIStringList& v)
{
    b << int32_t(v.size());
    for (const PIString& s : v)
        b << s;
    return b;
}

PIByteArray& operator<<(PIByteArray& b, const PIDateTime& v)
{
    return b << v.year << v.month << v.day << v.hours << v.minutes << v.seconds << v.milliseconds;
}

PIByteArray& operator>>(PIByteArray& b, uint8_t& v)
{
    return readLE(b, v);
}
PIByteArray& operator>>(PIByteArray& b, uint16_t& v)
{
    return readLE(b, v);
}
PIByteArray& operator>>(PIByteArray& b, int32_t& v)
{
    return readLE(b, v);
}
PIByteArray& operator>>(PIByteArray& b, uint32_t& v)
{
    return readLE(b, v);
}
PIByteArray& operator>>(PIByteArray& b, int64_t& v)
{
    return readLE(b, v);
}
PIByteArray& operator>>(PIByteArray& b, uint64_t& v)
{
    return readLE(b, v);
}

PIByteArray& operator>>(PIByteArray& b, double& v)
{
    uint64_t bits;
    if (b.take(&bits, 8)) {
        bits = qFromLittleEndian(bits);
        std::memcpy(&v, &bits, sizeof v);
    }
    return b;
}

PIByteArray& operator>>(PIByteArray& b, PIDateTime& v)
{
    // All-or-nothing: without this check a short buffer would fill some fields and leave others.
    if (b.size() < 28) {
        b.setReadStatus(PIByteArray::ReadShort);
        return b;
    }
    return b >> v.year >> v.month >> v.day >> v.hours >> v.minutes >> v.seconds >> v.milliseconds;
}

PIByteArray& operator>>(PIByteArray& b, PIString& v)
{
    int32_t n;
    if (!peekCount(b, n))
        return b;
    // Widened to 64 bits so a huge count cannot overflow: n = 0x40000000 would make 2 * n wrap in
    // int.
    if (n < 0 || int64_t(n) * 2 > int64_t(b.size()) - 4) {
        b.setReadStatus(PIByteArray::ReadCorrupt);
        return b;
    }
    const uint8_t* p = b.constData() + 4;
    // Left uninitialized because the loop writes every unit.
    QString text(n, Qt::Uninitialized);
    QChar* out = text.data();
    for (int32_t i = 0; i < n; ++i)
        out[i] = QChar(qFromLittleEndian<uint16_t>(p + 2 * i));
    v = PIString(text);
    b.consume(4 + 2 * n);
    return b;
}

PIByteArray& operator>>(PIByteArray& b, PIByteArray& v)
{
    int32_t n;
    if (!peekCount(b, n))
        return b;
    // b.size() is at least 4 here, so the subtraction cannot go negative.
    if (n < 0 || n > b.size() - 4) {
        b.setReadStatus(PIByteArray::ReadCorrupt);
        return b;
    }
    v = b.mid(4, n);
    b.consume(4 + n);
    return b;
}

PIByteArray& operator>>(PIByteArray& b, PIStringList& v)
{
    int32_t n;
    if (!peekCount(b, n))
        return b;
    // Every text needs at least its 4-byte count, so a larger count cannot be honest.
    if (n < 0 || int64_t(n) * 4 > int64_t(b.size()) - 4) {
        b.setReadStatus(PIByteArray::ReadCorrupt);
        return b;
    }
    PIByteArray rest = b; // shares the bytes
    rest.consume(4);
    PIStringList list;
    list.reserve(size_t(n));
    // Parsed from a copy so b stays untouched if any string fails; a short string inside is
    // reported on b as ReadCorrupt.
    for (int32_t i = 0; i < n; ++i) {
        PIString s;
        rest >> s;
        if (rest.readFailed()) {
            b.setReadStatus(PIByteArray::ReadCorrupt);
            return b;
        }
        list.push_back(s);
    }
    // Consumes exactly the bytes the list took.
    b.consume(b.size() - rest.size());
    v = list;
    return b;
}
