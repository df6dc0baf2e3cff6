#include "ZV_picture_size.h"
#include "ZV_uncompress.h"

#include <QBuffer>
#include <QImageReader>
#include <QSize>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr qint64 saturated = qint64(1) << 62;
const QByteArray pngMagic("\x89PNG\r\n\x1a\n", 8);

qint64 sum(qint64 a, qint64 b)
{
    return a >= saturated - b ? saturated : a + b;
}

qint64 area(const QSize& size)
{
    return qint64(size.width()) * size.height();
}

// The size a reader of that format (content alone when empty) reads from the header; invalid when it
// takes no such bytes or reads no size.
QSize headerSize(const QByteArray& bytes, const QByteArray& format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    return reader.canRead() ? reader.size() : QSize();
}

// An icon's directory gives each image's size, but Qt decodes an image stored as PNG at the PNG's own size;
// an icon read into a QIcon decodes all of its images.
qint64 iconPixels(const QByteArray& bytes)
{
    const auto* at = reinterpret_cast<const uchar*>(bytes.constData());
    if (bytes.size() < 6)
        return -1;
    const qint64 count = qFromLittleEndian<quint16>(at + 4);
    if (6 + 16 * count > bytes.size())
        return -1;
    qint64 pixels = 0;
    for (qint64 i = 0; i < count; ++i) {
        const uchar* entry = at + 6 + 16 * i;
        const qint64 length = qFromLittleEndian<quint32>(entry + 8), offset = qFromLittleEndian<quint32>(entry + 12);
        QSize size(entry[0] ? entry[0] : 256, entry[1] ? entry[1] : 256);
        if (bytes.mid(int(std::min<qint64>(offset, bytes.size())), pngMagic.size()) == pngMagic) {
            size = headerSize(bytes.mid(int(offset), int(std::min<qint64>(length, bytes.size() - offset))), "png");
            if (!size.isValid())
                return -1;
        }
        pixels = sum(pixels, area(size));
    }
    return pixels;
}

// Qt decodes every frame of an animation onto the logical screen, or at the first frame's size when the
// screen has none; the size Qt reads is the first frame's.
qint64 animationPixels(const QByteArray& bytes, QImageReader& reader)
{
    const QSize first = reader.size();
    if (!first.isValid() || bytes.size() < 10)
        return -1;
    const auto* at = reinterpret_cast<const uchar*>(bytes.constData());
    const QSize screen(qFromLittleEndian<quint16>(at + 6), qFromLittleEndian<quint16>(at + 8));
    const qint64 frame = area(first.expandedTo(screen));
    const qint64 frames = std::max(reader.imageCount(), 1);
    return frame > saturated / frames ? saturated : frame * frames;
}

// Every image of what the reader takes, -1 when the size of one cannot be read.
qint64 readerPixels(const QByteArray& bytes, QImageReader& reader)
{
    const QByteArray format = reader.format();
    if (format == "ico" || format == "cur")
        return iconPixels(bytes);
    if (format == "gif")
        return animationPixels(bytes, reader);
    const int count = std::max(reader.imageCount(), 1);
    qint64 pixels = 0;
    for (int image = 0; image < count; ++image) {
        if (image > 0 && !reader.jumpToImage(image))
            return -1;
        const QSize size = reader.size();
        if (!size.isValid())
            return -1;
        pixels = sum(pixels, area(size));
    }
    return pixels;
}

bool isDrawing(const QByteArray& format)
{
    return format == "svg" || format == "svgz";
}

// What one reading of the bytes decodes: by content alone when format is empty. Says which reader took
// them where taken is given.
PictureSize readingSize(const QByteArray& bytes, const QByteArray& format, qint64 drawingLimit, QByteArray* taken)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    PictureSize size;
    // Choosing a reader parses nothing; reading a drawing's size parses all of it.
    if (isDrawing(reader.format())) {
        size.drawingBytes = bytes.startsWith("\x1f\x8b") ? gzipInflatedSize(bytes, drawingLimit) : bytes.size();
        if (size.drawingBytes > drawingLimit) {
            size.drawingBytes = std::min(size.drawingBytes, drawingLimit + 1);
            return size;
        }
        // The SVG reader takes any XML (and gzip) for a drawing, and what it cannot size it cannot draw.
        size.pixels = reader.size().isValid() ? area(reader.size()) : 0;
        if (taken)
            *taken = reader.format();
        return size;
    }
    // A reader that a suffix names decodes without asking whether it can: a size it reads is enough.
    if (!reader.canRead() && !reader.size().isValid())
        return size;
    if (taken)
        *taken = reader.format();
    size.pixels = readerPixels(bytes, reader);
    return size;
}

} // namespace

PictureSize pictureSize(const QByteArray& bytes, const QByteArray& suffix, qint64 drawingLimit)
{
    static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    // A file is read by the format its suffix names and, without a name (as rich text reads it), by its
    // content; where the two take different readers, each may be the one that decodes it.
    QByteArray byContent;
    const PictureSize content = readingSize(bytes, QByteArray(), drawingLimit, &byContent);
    if (content.pixels < 0 || content.drawingBytes > drawingLimit || !formats.contains(suffix) || suffix == byContent)
        return content;
    const PictureSize named = readingSize(bytes, suffix, drawingLimit, nullptr);
    PictureSize most;
    most.pixels = named.pixels < 0 ? named.pixels : std::max(content.pixels, named.pixels);
    most.drawingBytes = std::max(content.drawingBytes, named.drawingBytes);
    return most;
}
