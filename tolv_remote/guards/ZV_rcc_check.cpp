#include "ZV_rcc_check.h"
#include "ZV_file_guard.h"
#include "ZV_picture_size.h"

#include <QtEndian>

#include <zlib.h>
#include <zstd.h>

#include <vector>

namespace {

// Node flags of the format.
const quint16 compressedFlag = 0x01;
const quint16 directoryFlag = 0x02;
const quint16 compressedZstdFlag = 0x04;

class BundleReader {
public:
    explicit BundleReader(const QByteArray& bundle)
        : bytes(reinterpret_cast<const uchar*>(bundle.constData())), size(bundle.size())
    {}

    // Whether count bytes from offset lie within the bundle; offsets may be any 64-bit value.
    bool holds(qint64 offset, qint64 count) const { return offset >= 0 && count >= 0 && offset + count <= size; }
    quint32 read32(qint64 offset) const { return qFromBigEndian<quint32>(bytes + offset); }
    quint16 read16(qint64 offset) const { return qFromBigEndian<quint16>(bytes + offset); }

    const uchar* bytes;
    const qint64 size;
};

QString nodeName(const BundleReader& in, qint64 name)
{
    const int length = in.read16(name);
    QString text;
    for (int i = 0; i < length; ++i)
        text += QChar(in.read16(name + 6 + 2 * i));
    return text;
}

// Not empty, not "." or "..", and without "/".
bool isPathStep(const QString& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/');
}

// What follows the name's last dot, as the image readers take a suffix.
QByteArray suffixOf(const QString& name)
{
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? QByteArray() : name.mid(dot + 1).toLower().toLatin1();
}

// The size a compressed file declares, read as Qt reads it before it allocates the file's buffer: zlib data
// opens with it, a zstd frame holds it in its header. 0 for a file that Qt takes as stored (both flags),
// -1 for one that declares none.
qint64 declaredSize(const BundleReader& in, qint64 content, quint16 flags)
{
    const quint16 algorithm = flags & (compressedFlag | compressedZstdFlag);
    if (algorithm == compressedFlag)
        return in.read32(content + 4);
    if (algorithm != compressedZstdFlag)
        return 0;
    const unsigned long long size = ZSTD_getFrameContentSize(in.bytes + content + 4, size_t(in.read32(content)));
    if (size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR)
        return -1;
    return qint64(qMin(size, 1ull << 62));
}

// A file's bytes as Qt reads them: inflated into a buffer of the declared size, empty when the data does not
// inflate into it.
QByteArray fileContent(const BundleReader& in, qint64 content, quint16 flags, qint64 size)
{
    const char* data = reinterpret_cast<const char*>(in.bytes + content + 4);
    const qint64 length = in.read32(content);
    if (!(flags & (compressedFlag | compressedZstdFlag)))
        return QByteArray::fromRawData(data, int(length));
    QByteArray inflated(int(size), Qt::Uninitialized);
    if (flags & compressedZstdFlag) {
        const size_t made = ZSTD_decompress(inflated.data(), size_t(size), data, size_t(length));
        if (ZSTD_isError(made))
            return QByteArray();
        inflated.truncate(int(made));
        return inflated;
    }
    uLongf made = uLongf(size);
    if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &made, reinterpret_cast<const Bytef*>(data) + 4,
                   uLong(length - 4))
        != Z_OK)
        return QByteArray();
    inflated.truncate(int(made));
    return inflated;
}

bool refuse(QString* problem, const QString& why)
{
    if (problem)
        *problem = why;
    return false;
}

} // namespace

bool checkRccBundle(const QByteArray& bundle, QString* problem, qint64* picturePixels)
{
    const BundleReader in(bundle);
    if (!in.holds(0, 20))
        return refuse(problem, "shorter than a header");
    if (!bundle.startsWith("qres"))
        return refuse(problem, "no resource magic");
    const quint32 version = in.read32(4);
    if (version < 1 || version > 3)
        return refuse(problem, QString("unknown format version %1").arg(version));
    const qint64 headerSize = version >= 3 ? 24 : 20;
    if (!in.holds(0, headerSize))
        return refuse(problem, "shorter than a header");
    const qint64 tree = in.read32(8), data = in.read32(12), names = in.read32(16);
    // Qt reads the section offsets as signed numbers and only compares them with the size.
    if (tree >= in.size || data >= in.size || names >= in.size)
        return refuse(problem, "a section starts outside the bundle");
    if (version >= 3 && (in.read32(20) & ~quint32(compressedFlag | compressedZstdFlag)))
        return refuse(problem, "unknown format features");

    const qint64 nodeSize = version >= 2 ? 22 : 14;
    const qint64 nodeCount = (in.size - tree) / nodeSize;
    if (nodeCount < 1)
        return refuse(problem, "no root node");
    if (!(in.read16(tree + 4) & directoryFlag))
        return refuse(problem, "the root is not a directory");

    // Qt loads the pictures a drawing names while it reads the drawing's size.
    const FileGuardScope guard;
    // Children always come after their directory, so one pass in node order sees every reached node.
    std::vector<bool> reached(size_t(nodeCount), false);
    reached[0] = true;
    qint64 inflated = 0, pixels = 0, drawings = 0;
    for (qint64 node = 0; node < nodeCount; ++node) {
        if (!reached[size_t(node)])
            continue;
        const qint64 at = tree + node * nodeSize;
        const qint64 name = in.read32(at);
        // Qt reads a name's length as a signed 16-bit number.
        if (!in.holds(names + name, 6) || in.read16(names + name) >= 0x8000
            || !in.holds(names + name + 6, 2 * qint64(in.read16(names + name))))
            return refuse(problem, QString("the name of node %1 lies outside the bundle").arg(node));
        // A child's name must be one step of a path: otherwise a walk of the tree by path never ends.
        const QString text = nodeName(in, names + name);
        if (node > 0 && !isPathStep(text))
            return refuse(problem, QString("node %1 has a name no path can hold").arg(node));
        const quint16 flags = in.read16(at + 4);
        if (flags & ~(compressedFlag | directoryFlag | compressedZstdFlag))
            return refuse(problem, QString("node %1 has unknown flags").arg(node));
        if (flags & directoryFlag) {
            const qint64 count = qint32(in.read32(at + 6)), first = qint32(in.read32(at + 10));
            if (count < 0 || (count > 0 && (first <= node || first + count > nodeCount)))
                return refuse(problem, QString("the children of node %1 lie outside the tree").arg(node));
            for (qint64 child = first; child < first + count; ++child) {
                if (reached[size_t(child)])
                    return refuse(problem, QString("node %1 has two parents").arg(child));
                reached[size_t(child)] = true;
            }
            continue;
        }
        const qint64 content = data + in.read32(at + 10);
        if (!in.holds(content, 4) || !in.holds(content + 4, in.read32(content)))
            return refuse(problem, QString("the data of node %1 lies outside the bundle").arg(node));
        const bool compressed = flags & (compressedFlag | compressedZstdFlag);
        // Compressed data opens with its size (zlib) or a frame header (zstd).
        if (compressed && in.read32(content) < 4)
            return refuse(problem, QString("the compressed data of node %1 is cut short").arg(node));
        // A stored file is read whole as well, and copied where the bundle is kept.
        const qint64 size = compressed ? declaredSize(in, content, flags) : in.read32(content);
        if (size < 0)
            return refuse(problem, QString("the compressed data of node %1 declares no size").arg(node));
        if (size > maxBundleFileSize)
            return refuse(problem, QString("node %1 holds %2 bytes").arg(node).arg(size));
        inflated += size;
        if (inflated > maxBundleInflatedSize)
            return refuse(problem, QString("the files hold more than %1 bytes").arg(maxBundleInflatedSize));

        const QByteArray bytes = fileContent(in, content, flags, size);
        const PictureSize picture = pictureSize(bytes, suffixOf(text), maxBundleDrawingSize - drawings);
        drawings += picture.drawingBytes;
        if (drawings > maxBundleDrawingSize)
            return refuse(problem, QString("the drawings hold more than %1 bytes").arg(maxBundleDrawingSize));
        if (picture.pixels < 0)
            return refuse(problem,
                          QString("node %1, %2, is a picture whose size its header does not give").arg(node).arg(text));
        if (picture.pixels > maxPicturePixels)
            return refuse(problem,
                          QString("node %1, %2, is a picture of %3 pixels").arg(node).arg(text).arg(picture.pixels));
        pixels += picture.pixels;
        if (pixels > maxBundlePicturePixels)
            return refuse(problem, QString("the pictures hold more than %1 pixels").arg(maxBundlePicturePixels));
    }
    if (picturePixels)
        *picturePixels = pixels;
    return true;
}
