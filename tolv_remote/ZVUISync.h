#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "ZV_value_bounds.h"

class QTimerEvent;

// Keeps the widgets of a shown form in step with the server's copy of the same form: forwards operator
// actions as object events and applies property diffs; also carries the server's half of the exchange.
class ZVUISync : public QObject {
    Q_OBJECT
public:
    // (property hash, value) pairs of one object, in the order of its class's synchronised properties.
    using PropertyValues = QVector<QPair<unsigned int, QVariant>>;
    // One snapshot entry: the object and its property values.
    using ObjectProperties = QPair<QObject*, PropertyValues>;
    // A snapshot: object hash to entry.
    using ObjectListProperties = QMap<unsigned int, ObjectProperties>;
    // The content of a property diff: object hash to changed properties.
    using PropertyDiff = QMap<unsigned int, PropertyValues>;

    ZVUISync();

    // Takes the widgets of a new form, in creation order. Each set of objects is handed over once: the
    // forwarded signals are connected on every call and never disconnected. An empty list resets.
    void setObjectList(QList<QObject*> list);
    void reset();

    unsigned int stringHash(const QString& text) const;
    unsigned int objectHash(const QObject* object) const;
    unsigned int getObjectHash(const QObject* object) const;
    static void parseSignature(QString signature, QString* name, QString* arguments);

    ObjectProperties makeObjectProperties(QObject* object);
    void addObjectProperty(QObject* object, ObjectProperties& entry, const char* name);
    ObjectListProperties makeObjectListProperties();
    void applyObjectListProperties(ObjectListProperties& snapshot);
    void applyObjectProperties(const ObjectProperties& entry);

    // Server side: the changes since the latest snapshot (false, which advances it) or between the
    // first and the latest snapshot (true), encoded as a property diff.
    QByteArray buildDiff(bool sinceFirst);
    ObjectListProperties objectListPropertiesDiff(const ObjectListProperties& older, const ObjectListProperties& newer);
    ObjectProperties objectPropertiesDiff(const ObjectProperties& older, const ObjectProperties& newer);
    void updateObjectProperties(ObjectProperties& entry, const QObject* object);
    void updateObjectListProperties(ObjectListProperties& snapshot);

    // Writes one value the way a property diff is written.
    template <typename T>
    static QByteArray serialize(const T& value)
    {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        setStreamFormat(stream, diffStreamVersion);
        stream << value;
        return bytes;
    }
    // Sets a stream to the layout of this exchange's messages: Qt's encoding of the given version (one for
    // object events, one for diffs), big-endian.
    static void setStreamFormat(QDataStream& stream, QDataStream::Version version)
    {
        stream.setVersion(version);
        stream.setByteOrder(QDataStream::BigEndian);
    }

    static constexpr QDataStream::Version eventStreamVersion = QDataStream::Qt_4_6;
    static constexpr QDataStream::Version diffStreamVersion = QDataStream::Qt_5_15;

public slots:
    // A diff that cannot be read to its end changes nothing at all.
    void applyDiff(QByteArray bytes);
    // Server side: replays a panel's object event on the object at the same position.
    void receiveObjectEvent(QByteArray bytes);

signals:
    void objectEvent(QByteArray bytes);

protected:
    void timerEvent(QTimerEvent* event) override;

private slots:
    void signalVoid();
    void signalBool(bool value);
    void signalInt(int value);
    void signalDouble(double value);
    void signalQString(QString value);
    void signalQTime(QTime value);
    void signalQDate(QDate value);
    void signalQDateTime(QDateTime value);

private:
    // Coalesced values of one sender. The guard tells whether the sender still lives when the values go
    // out, so that a new widget built at a freed address is never named in its place.
    struct PendingSignals {
        QPointer<QObject> guard;
        QHash<QString, QVariant> values;
    };

    // One synchronised property of a class: the name its row gives, its hash, and the class's own
    // property of that name (invalid when the class lacks it).
    struct SyncedProperty {
        QByteArray name;
        unsigned int hash = 0;
        QMetaProperty property;
        bool isDragValue = false; // the operator's drag keeps it
        ValueCost cost = ValueCost::Free; // what honouring a value costs (ZV_value_bounds.h)
    };
    // A forwarded signal of a class, by its method index.
    struct ForwardedSignal {
        QString signature;
        bool isCoalesced = false;
    };
    // What the tables say about one class, resolved once against its meta-object.
    struct ClassInfo {
        QString className;
        unsigned int classHash = 0;
        bool isThrottled = false;
        QVector<SyncedProperty> properties; // the class's synchronised properties (classProperties), in order
        QHash<unsigned int, int> propertyByHash; // index into properties
        QHash<int, ForwardedSignal> forwarded;
        QVector<QPair<int, int>> connections; // method indexes of signal and slot
        QStringList unknownSignals; // signatures of the row that the class lacks
    };

    const ClassInfo& classInfo(const QMetaObject* meta);
    void signalReveived(const QVariant& value);
    void sendSignal(QObject* widget, const QString& signature, const QVariant& value);
    void connectObjectList();
    void flushPending();
    bool isDragged(QObject* object) const;
    int positionOf(const QObject* object) const;
    QObject* objectOfHash(unsigned int hash) const;

    QMap<QString, QStringList> classProperties;
    QMap<QString, QStringList> classSignals;
    QMap<QString, QString> setterBySignal;
    // Guarded: a form's widget may be deleted before the next reset, and its position must stay taken.
    QVector<QPointer<QObject>> objects;
    QSet<QString> throttledClasses;
    QHash<QObject*, PendingSignals> pending;
    QMap<QString, QMap<unsigned int, QString>> propertyNames;
    QMap<QString, QMap<unsigned int, QString>> signalSignatures;
    ObjectListProperties initialProps;
    ObjectListProperties lastProps;
    bool applying = false;
    int flushTimerId = 0;
    // Built with the object list, so that a diff or a signal finds its object by a binary search; sorted
    // vectors, since a form's thousands of entries would each cost a hash node.
    QVector<unsigned int> objectHashes; // parallel to objects
    QVector<QPair<unsigned int, int>> positionsByHash; // (hash, position), sorted
    QVector<QPair<quintptr, int>> positionsByObject; // (object address, position), sorted
    QHash<const QMetaObject*, ClassInfo> classInfos;
};
