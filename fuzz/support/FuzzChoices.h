#pragma once

// Hands out a fuzz input's bytes one choice at a time, for targets that build what they feed from choices;
// zeros once the bytes are used up.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

class Choices {
public:
    Choices(const uint8_t* data, size_t size) : data(data), size(size) {}

    // One of count choices.
    int next(int count) { return at < size ? data[at++] % count : 0; }
    // Up to length of the bytes that follow, read as UTF-8.
    QString raw(int length)
    {
        QByteArray bytes;
        while (length-- > 0 && at < size)
            bytes += char(data[at++]);
        return QString::fromUtf8(bytes);
    }
    // A number of the four bytes that follow, big-endian.
    qint32 number()
    {
        quint32 n = 0;
        for (int i = 0; i < 4; ++i)
            n = (n << 8) | quint32(next(256));
        return qint32(n);
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};
