#pragma once

// The synchroniser's two messages as tests write and read them: object events (panel to server) and
// property diffs (server to panel), with objects and properties named by their hashes.

#include "PIString.h"
#include "ZVUISync.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QList>
#include <QSignalSpy>
#include <QTimerEvent>
#include <QVariant>
#include <QVector>

#include <initializer_list>
#include <utility>

struct ObjectEvent {
    qint32 position = -2;
    quint32 signatureHash = 0;
    QVariant value;
};

inline ObjectEvent decodeEvent(const QByteArray& bytes)
{
    ObjectEvent event;
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_6);
    stream >> event.position >> event.signatureHash >> event.value;
    return event;
}

// The events a spy on ZVUISync::objectEvent caught, in order.
inline QList<ObjectEvent> eventsOf(const QSignalSpy& spy)
{
    QList<ObjectEvent> events;
    for (const QList<QVariant>& emission : spy)
        events.append(decodeEvent(emission.at(0).toByteArray()));
    return events;
}

inline QByteArray eventBytes(qint32 position, quint32 signatureHash, const QVariant& value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_6);
    stream << position << signatureHash << value;
    return bytes;
}

inline quint32 hashOf(const char* text)
{
    return PIString(text).hash();
}

inline quint32 objectHashOf(const QObject* object)
{
    return PIString(object->objectName()).hash() ^ PIString(object->metaObject()->className()).hash();
}

inline ZVUISync::PropertyValues properties(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    ZVUISync::PropertyValues list;
    for (const auto& value : values)
        list.append(qMakePair(hashOf(value.first), value.second));
    return list;
}

// One object's record of a diff: the object, named by its name and class, and its changed properties.
using DiffRecord = QPair<const QObject*, ZVUISync::PropertyValues>;

// A diff as the server half writes it.
inline QByteArray diffOf(const QVector<DiffRecord>& records)
{
    ZVUISync::PropertyDiff diff;
    for (const auto& record : records)
        diff.insert(objectHashOf(record.first), record.second);
    return ZVUISync::serialize(diff);
}

inline ZVUISync::PropertyDiff decodeDiff(const QByteArray& bytes)
{
    ZVUISync::PropertyDiff diff;
    QDataStream stream(bytes);
    stream >> diff;
    return diff;
}

// The synchroniser's timer only calls the flush; sending a timer event flushes without waiting.
inline void flush(ZVUISync& sync)
{
    QTimerEvent tick(0);
    QCoreApplication::sendEvent(&sync, &tick);
}
