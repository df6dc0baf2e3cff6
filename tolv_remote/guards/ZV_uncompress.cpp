#include "ZV_uncompress.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>

namespace {

// The output grows by at most this much a step, so a length field that lies costs little up front.
constexpr qint64 growthStep = 1 << 20;
constexpr qint64 firstGrowth = 4096;

QByteArray finish(UncompressResult how, UncompressResult* result, const QByteArray& data = QByteArray())
{
    if (result)
        *result = how;
    return how == UncompressResult::Ok ? data : QByteArray();
}

} // namespace

QByteArray boundedUncompress(const QByteArray& data, int limit, UncompressResult* result)
{
    if (data.size() < 4)
        return finish(UncompressResult::Corrupt, result);
    const quint32 claimed = qFromBigEndian<quint32>(data.constData());
    // Four bytes alone are Qt's empty data only when they say so.
    if (data.size() == 4)
        return finish(claimed == 0 ? UncompressResult::Ok : UncompressResult::Corrupt, result);
    if (qint64(claimed) > limit)
        return finish(UncompressResult::TooLarge, result);

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return finish(UncompressResult::Corrupt, result);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()) + 4);
    stream.avail_in = uInt(data.size() - 4);
    // One byte beyond the limit tells a stream that is too large from one that fills the limit exactly.
    const qint64 capacity = qint64(limit) + 1;
    QByteArray out;
    int status = Z_OK;
    for (;;) {
        if (qint64(stream.total_out) == out.size()) {
            if (out.size() >= capacity)
                break;
            const qint64 step =
                out.isEmpty() ? std::max<qint64>(claimed, 1) : std::max<qint64>(out.size(), firstGrowth);
            out.resize(int(std::min(capacity, out.size() + std::min(step, growthStep))));
        }
        stream.next_out = reinterpret_cast<Bytef*>(out.data()) + stream.total_out;
        stream.avail_out = uInt(out.size() - qint64(stream.total_out));
        status = inflate(&stream, Z_NO_FLUSH);
        // With room left for output, anything but progress means a broken or cut stream.
        if (status != Z_OK)
            break;
    }
    const qint64 total = qint64(stream.total_out);
    inflateEnd(&stream);
    if (total > limit)
        return finish(UncompressResult::TooLarge, result);
    if (status != Z_STREAM_END)
        return finish(UncompressResult::Corrupt, result);
    out.resize(int(total));
    return finish(UncompressResult::Ok, result, out);
}

qint64 gzipInflatedSize(const QByteArray& data, qint64 limit)
{
    z_stream stream{};
    if (inflateInit2(&stream, MAX_WBITS + 16) != Z_OK)
        return 0;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    Bytef sink[64 * 1024];
    qint64 total = 0;
    while (total <= limit) {
        stream.next_out = sink;
        stream.avail_out = sizeof sink;
        const int status = inflate(&stream, Z_NO_FLUSH);
        total += qint64(sizeof sink - stream.avail_out);
        if (status == Z_STREAM_END) {
            if (stream.avail_in == 0 || inflateReset(&stream) != Z_OK)
                break;
        } else if (status != Z_OK) {
            break;
        }
    }
    inflateEnd(&stream);
    return std::min(total, limit + 1);
}
