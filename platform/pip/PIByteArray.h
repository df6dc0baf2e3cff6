#pragma once

#include <QByteArray>
#include <QMetaType>

#include <cstdint>

class PIString;
class PIStringList;
struct PIDateTime;

// Byte buffer with the wire's little-endian stream operators. Readers consume from the front in O(1);
// a read that does not fit consumes nothing, leaves its target untouched and records why in readStatus().
class PIByteArray {
public:
    // Ordered by severity: a later failure never lowers the status.
    enum ReadStatus { ReadOk = 0, ReadShort = 1, ReadCorrupt = 2 };

    PIByteArray() = default;
    explicit PIByteArray(int size, uint8_t fill = 0) : bytes(size, char(fill)) {}
    PIByteArray(const void* data, int size) : bytes(static_cast<const char*>(data), size) {}
    PIByteArray(std::initializer_list<uint8_t> list);
    static PIByteArray fromQByteArray(const QByteArray& b)
    {
        PIByteArray r;
        r.bytes = b;
        return r;
    }
    QByteArray toQByteArray() const { return offset ? bytes.mid(offset) : bytes; }
    // "d1fe0500" style, no separators; fromHex ignores white space.
    QByteArray toHex() const { return toQByteArray().toHex(); }
    static PIByteArray fromHex(const char* hex) { return fromQByteArray(QByteArray::fromHex(hex)); }

    int size() const { return bytes.size() - offset; }
    bool isEmpty() const { return size() == 0; }
    const uint8_t* data() const { return constData(); }
    // Readers use this: unlike the writable data(), it never copies bytes shared with another array.
    const uint8_t* constData() const { return reinterpret_cast<const uint8_t*>(bytes.constData()) + offset; }
    uint8_t* data();
    uint8_t at(int i) const { return constData()[i]; }
    uint8_t operator[](int i) const { return at(i); }
    void clear()
    {
        bytes.clear();
        offset = 0;
        status = ReadOk;
    }
    void resize(int n, uint8_t fill = 0);
    PIByteArray& append(const void* data, int size);
    PIByteArray& append(const PIByteArray& other) { return append(other.data(), other.size()); }
    PIByteArray& append(uint8_t byte) { return append(&byte, 1); }
    PIByteArray mid(int start, int count = -1) const;
    PIByteArray left(int count) const { return mid(0, count); }
    // Drops count bytes from the front (all of them when fewer are left).
    void consume(int count);

    ReadStatus readStatus() const { return status; }
    bool readFailed() const { return status != ReadOk; }
    void resetReadStatus() { status = ReadOk; }
    void setReadStatus(ReadStatus s)
    {
        if (s > status)
            status = s;
    }

    // Copies size bytes from the front into dst and consumes them; false (nothing consumed, ReadShort) if too few.
    bool take(void* dst, int size);

    friend bool operator==(const PIByteArray& a, const PIByteArray& b);
    friend bool operator!=(const PIByteArray& a, const PIByteArray& b) { return !(a == b); }

private:
    void compact();

    QByteArray bytes;
    int offset = 0;
    ReadStatus status = ReadOk;
};
Q_DECLARE_METATYPE(PIByteArray)

PIByteArray& operator<<(PIByteArray& b, uint8_t v);
PIByteArray& operator<<(PIByteArray& b, uint16_t v);
PIByteArray& operator<<(PIByteArray& b, int32_t v);
PIByteArray& operator<<(PIByteArray& b, uint32_t v);
PIByteArray& operator<<(PIByteArray& b, int64_t v);
PIByteArray& operator<<(PIByteArray& b, uint64_t v);
PIByteArray& operator<<(PIByteArray& b, double v);
PIByteArray& operator<<(PIByteArray& b, const PIString& v);
PIByteArray& operator<<(PIByteArray& b, const PIByteArray& v);
PIByteArray& operator<<(PIByteArray& b, const PIStringList& v);
PIByteArray& operator<<(PIByteArray& b, const PIDateTime& v);

// Fixed-size reads: fewer bytes than the value needs gives ReadShort.
PIByteArray& operator>>(PIByteArray& b, uint8_t& v);
PIByteArray& operator>>(PIByteArray& b, uint16_t& v);
PIByteArray& operator>>(PIByteArray& b, int32_t& v);
PIByteArray& operator>>(PIByteArray& b, uint32_t& v);
PIByteArray& operator>>(PIByteArray& b, int64_t& v);
PIByteArray& operator>>(PIByteArray& b, uint64_t& v);
PIByteArray& operator>>(PIByteArray& b, double& v);
PIByteArray& operator>>(PIByteArray& b, PIDateTime& v);
// Counted reads: no room for the count gives ReadShort; a negative count or one that runs past the end
// gives ReadCorrupt. Either way nothing is consumed and the target keeps its value.
PIByteArray& operator>>(PIByteArray& b, PIString& v);
PIByteArray& operator>>(PIByteArray& b, PIByteArray& v);
PIByteArray& operator>>(PIByteArray& b, PIStringList& v);
