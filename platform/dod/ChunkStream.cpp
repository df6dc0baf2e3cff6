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

// Lists and maps of values nest no deeper than this, so that reading them needs no more stack than that.
constexpr int maxNesting = 32;
// The fewest bytes a value takes (type id and null flag), and a text (its length).
constexpr qint64 valueMinSize = 5;
constexpr qint64 textMinSize = 4;

// The type id a version-12 stream writes for a value of that type.
quint32 streamedTypeId(int type)
{
    QByteArray encoded;
    QDataStream out(&encoded, QIODevice::WriteOnly);
    out.setVersion(ChunkStream::valueStreamVersion);
    out << QVariant(type, nullptr);
    return qFromBigEndian<quint32>(encoded.constData());
}

// A count of items of at least itemMinSize bytes each that the rest of the stream can hold.
bool isCountInBounds(QDataStream& in, quint32 count, qint64 itemMinSize)
{
    return in.status() == QDataStream::Ok && count <= quint64(in.device()->bytesAvailable()) / quint64(itemMinSize);
}

bool readStringList(QDataStream& in, QStringList& value)
{
    quint32 count = 0;
    in >> count;
    if (!isCountInBounds(in, count, textMinSize))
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

// One value as a version-12 stream writes it. Lists and maps are read item by item, each count checked
// against the bytes left; other values only of the types whose readers stay within the bytes given.
bool readBoundedVariant(QDataStream& in, QVariant& value, int depth)
{
    static const quint32 listId = streamedTypeId(QMetaType::QVariantList);
    static const quint32 mapId = streamedTypeId(QMetaType::QVariantMap);
    static const quint32 stringListId = streamedTypeId(QMetaType::QStringList);
    const QByteArray head = in.device()->peek(4);
    if (head.size() < 4)
        return false;
    const quint32 type = qFromBigEndian<quint32>(head.constData());
    if (boundedVariantTypes().contains(type)) {
        in >> value;
        return in.status() == QDataStream::Ok;
    }
    if (depth >= maxNesting || (type != listId && type != mapId && type != stringListId))
        return false;
    quint32 typeId = 0;
    qint8 isNull = 0;
    in >> typeId >> isNull;
    if (type == stringListId) {
        QStringList list;
        if (!readStringList(in, list))
            return false;
        value = list;
        return true;
    }
    quint32 count = 0;
    in >> count;
    if (!isCountInBounds(in, count, type == listId ? valueMinSize : textMinSize + valueMinSize))
        return false;
    QVariantList list;
    QVariantMap map;
    for (quint32 i = 0; i < count; ++i) {
        QString key;
        if (type == mapId)
            in >> key;
        QVariant item;
        if (in.status() != QDataStream::Ok || !readBoundedVariant(in, item, depth + 1))
            return false;
        if (type == mapId)
            map.insert(key, item);
        else
            list << item;
    }
    value = type == mapId ? QVariant(map) : QVariant(list);
    return true;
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
    return readStringList(in, value);
}

bool ChunkStream::get(QVariant& value) const
{
    QDataStream in(current);
    in.setVersion(valueStreamVersion);
    QVariant read;
    if (!readBoundedVariant(in, read, 0))
        return false;
    value = read;
    return true;
}

void ChunkStream::writeVInt(QByteArray& out, quint64 value)
{
    PIByteArray encoded;
    PIChunkStream::writeVInt(encoded, value);
    out.append(encoded.toQByteArray());
}
