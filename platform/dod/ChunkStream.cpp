#include "ChunkStream.h"

#include "PIChunkStream.h"

#include <QSet>
#include <QtEndian>

namespace {

// The type ids, as a version-12 stream writes them, of the values whose readers stay within the bytes
// they are given.
const QSet<quint32>& boundedVariantTypes()
{
    static const QSet<quint32> ids = [] {
        const int types[] = {
            QMetaType::Bool,    QMetaType::Int,        QMetaType::UInt,   QMetaType::LongLong, QMetaType::ULongLong,
            QMetaType::Double,  QMetaType::Float,      QMetaType::Long,   QMetaType::ULong,    QMetaType::Short,
            QMetaType::UShort,  QMetaType::Char,       QMetaType::SChar,  QMetaType::UChar,    QMetaType::QChar,
            QMetaType::QString, QMetaType::QByteArray, QMetaType::QDate,  QMetaType::QTime,    QMetaType::QDateTime,
            QMetaType::QSize,   QMetaType::QSizeF,     QMetaType::QPoint, QMetaType::QPointF,  QMetaType::QRect,
            QMetaType::QRectF,  QMetaType::QLine,      QMetaType::QLineF, QMetaType::QColor};
        QList<QVariant> samples{QVariant()};
        for (int type : types)
            samples << QVariant(type, nullptr);
        QSet<quint32> set;
        for (const QVariant& sample : samples) {
            QByteArray encoded;
            QDataStream out(&encoded, QIODevice::WriteOnly);
            out.setVersion(ChunkStream::valueStreamVersion);
            out << sample;
            set.insert(qFromBigEndian<quint32>(encoded.constData()));
        }
        return set;
    }();
    return ids;
}

template <typename T>
bool readWhole(const QByteArray& content, T& value)
{
    QDataStream in(content);
    in.setVersion(ChunkStream::valueStreamVersion);
    T read;
    in >> read;
    if (in.status() != QDataStream::Ok)
        return false;
    value = read;
    return true;
}

} // namespace

ChunkStream::ChunkStream(const QByteArray& data) : bytes(data), rest(PIByteArray::fromQByteArray(data))
{
    if (rest.isEmpty() || rest.at(0) != versionMark)
        rest.clear();
    else
        rest.consume(1);
}

ChunkStream::ChunkStream(QDataStream& stream)
{
    QByteArray data;
    stream >> data;
    *this = ChunkStream(data);
}

ChunkStream& ChunkStream::addContent(int id, const QByteArray& content)
{
    if (bytes.isEmpty())
        bytes.append(char(versionMark));
    writeVInt(bytes, quint64(quint32(id)));
    writeVInt(bytes, quint64(content.size()));
    bytes.append(content);
    return *this;
}

int ChunkStream::read()
{
    current.clear();
    uint64_t id = 0;
    uint64_t size = 0;
    if (!PIChunkStream::readVInt(rest, id) || !PIChunkStream::readVInt(rest, size) || id > INT_MAX
        || size > uint64_t(rest.size())) {
        rest.clear();
        return -1;
    }
    current = rest.left(int(size)).toQByteArray();
    rest.consume(int(size));
    return int(id);
}

bool ChunkStream::get(qint32& value) const
{
    return readWhole(current, value);
}

bool ChunkStream::get(QString& value) const
{
    return readWhole(current, value);
}

bool ChunkStream::get(QStringList& value) const
{
    QDataStream in(current);
    in.setVersion(valueStreamVersion);
    quint32 count = 0;
    in >> count;
    // Every text takes at least its 4-byte length.
    if (in.status() != QDataStream::Ok || count > quint64(in.device()->bytesAvailable()) / 4)
        return false;
    QStringList read;
    read.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        QString text;
        in >> text;
        if (in.status() != QDataStream::Ok)
            return false;
        read << text;
    }
    value = read;
    return true;
}

bool ChunkStream::get(QVariant& value) const
{
    if (current.size() < 4 || !boundedVariantTypes().contains(qFromBigEndian<quint32>(current.constData())))
        return false;
    return readWhole(current, value);
}

void ChunkStream::writeVInt(QByteArray& out, quint64 value)
{
    PIByteArray encoded;
    PIChunkStream::writeVInt(encoded, value);
    out.append(encoded.toQByteArray());
}
