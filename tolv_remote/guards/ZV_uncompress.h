#pragma once

#include <QByteArray>

// How a bounded uncompress ended.
enum class UncompressResult : int {
    Ok, // the whole stream was read
    Corrupt, // not Qt's compressed format, or a stream that does not end
    TooLarge // the data claims, or inflates to, more than the limit
};

// Reads Qt's compressed format (a 4-byte big-endian length of the uncompressed data, then a zlib stream),
// as qUncompress does, but never holds more than limit bytes: a length field above the limit is refused
// at once and a stream that inflates past it is stopped there. The data, or an empty array unless Ok.
QByteArray boundedUncompress(const QByteArray& data, int limit, UncompressResult* result = nullptr);

// How many bytes a gzip stream inflates to, its members one after the other as Qt's SVG reader takes them,
// up to where it breaks off; limit + 1 once it passes limit, which is all that is inflated (and nothing
// is kept).
qint64 gzipInflatedSize(const QByteArray& data, qint64 limit);
