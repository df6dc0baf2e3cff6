#pragma once

// Picture files written byte by byte, so that a test can have one of any size its header states without
// ever holding the decoded picture.

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

namespace picturefiles {

inline QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray littleEndian16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

inline QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

inline QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    const QByteArray body = type + data;
    return bigEndian32(quint32(data.size())) + body
        + bigEndian32(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

} // namespace picturefiles

inline const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

// A PNG of width × height transparent pixels that Qt decodes in full, its rows deflated as they are made.
inline QByteArray transparentPng(int width, int height)
{
    using namespace picturefiles;
    const QByteArray header =
        bigEndian32(quint32(width)) + bigEndian32(quint32(height)) + QByteArray("\x08\x06\0\0\0", 5);
    const QByteArray row(1 + 4 * width, '\0');
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    QByteArray deflated;
    char out[64 * 1024];
    for (int y = 0; y <= height; ++y) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        stream.avail_in = y < height ? uInt(row.size()) : 0;
        const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, flush);
            deflated.append(out, int(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return pngSignature + pngChunk("IHDR", header) + pngChunk("IDAT", deflated) + pngChunk("IEND", QByteArray());
}

// A drawing whose default size is width × height.
inline QByteArray svgDrawing(int width, int height)
{
    return QString("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">"
                   "<rect width=\"10\" height=\"10\" fill=\"red\"/></svg>\n")
        .arg(width)
        .arg(height)
        .toUtf8();
}

// A GIF whose logical screen is screenWidth × screenHeight, holding frames of frameWidth × frameHeight,
// each of one colour.
inline QByteArray gifAnimation(int screenWidth, int screenHeight, int frameWidth, int frameHeight, int frames)
{
    using namespace picturefiles;
    QByteArray gif = "GIF89a" + littleEndian16(quint16(screenWidth)) + littleEndian16(quint16(screenHeight))
        + QByteArray("\x80\0\0\0\0\0\xff\xff\xff", 9);
    for (int i = 0; i < frames; ++i)
        gif += QByteArray("\x21\xf9\x04\0\x0a\0\0\0", 8) + QByteArray(",\0\0\0\0", 5)
            + littleEndian16(quint16(frameWidth)) + littleEndian16(quint16(frameHeight))
            + QByteArray("\0\x02\x02\x44\x01\0", 6);
    return gif + ";";
}

// An icon holding one image stored as the PNG png, which its directory calls width × height (0 for 256).
inline QByteArray iconHoldingPng(const QByteArray& png, quint8 width = 16, quint8 height = 16)
{
    using namespace picturefiles;
    return QByteArray("\0\0\1\0\1\0", 6) + char(width) + char(height) + QByteArray("\0\0\1\0\x20\0", 6)
        + littleEndian32(quint32(png.size())) + littleEndian32(22) + png;
}

// data in one gzip member.
inline QByteArray gzipped(const QByteArray& data)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}
