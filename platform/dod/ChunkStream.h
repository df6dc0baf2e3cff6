#pragma once

#include "PIByteArray.h"

#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <QStringList>
#include <QVariant>

// Chunk stream of version 2 for Qt values: a mark 0x82, then chunks of (id, size, content), id and size
// as the base layer's variable-length integers, each content a QDataStream encoding of version 12. A
// writer adds chunks; a reader steps through them in order with read() and takes each value with get().
// The readers never reserve memory for a count found in the data.
class ChunkStream {
public:
    static constexpr quint8 versionMark = 0x82;
    static constexpr int valueStreamVersion = QDataStream::Qt_4_6;

    // An empty stream to write into.
    ChunkStream() = default;
    // A stream to read.
    explicit ChunkStream(const QByteArray& data);
    // Reads the byte array that comes next on the data stream, as QDataStream writes one, to read its chunks.
    explicit ChunkStream(QDataStream& stream);

    template <typename T>
    ChunkStream& add(int id, const T& value)
    {
        QByteArray content;
        QDataStream out(&content, QIODevice::WriteOnly);
        out.setVersion(valueStreamVersion);
        out << value;
        return addContent(id, content);
    }
    ChunkStream& addContent(int id, const QByteArray& content);
    QByteArray data() const { return bytes; }

    // Moves to the next chunk and gives its id; -1 at the end, and from a damaged chunk (cut short, or an id
    // beyond int) on.
    int read();
    bool atEnd() const { return rest.isEmpty(); }
    // The raw bytes of the chunk read last.
    QByteArray content() const { return current; }
    // The value of the chunk read last; false, with value untouched, when the chunk holds no whole value.
    bool get(qint32& value) const;
    bool get(QString& value) const;
    bool get(QStringList& value) const;
    // Lists, maps and text lists are read item by item, each count checked against the bytes left, nested
    // up to 32 deep; values of other types whose Qt reader would reserve memory for a count in the data
    // (images, pens, hashes, user types, ...) are refused.
    bool get(QVariant& value) const;

    static void writeVInt(QByteArray& out, quint64 value);

private:
    QByteArray bytes;
    PIByteArray rest;
    QByteArray current;
};
