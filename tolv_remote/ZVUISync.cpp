#include "ZVUISync.h"

#include "IconedLabel.h"
#include "PIString.h"
#include "ZV_bundle_text.h"

#include <QDebug>
#include <QGuiApplication>
#include <QIODevice>
#include <QLabel>
#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QScopedValueRollback>
#include <QTimerEvent>
#include <QVarLengthArray>
#include <QWidget>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

const char* const hashName = "_zvk_hash_";
const int flushInterval = 100;

// The smallest encodings of a diff's records; they bound the counts a diff may claim.
const qint64 objectRecordMinSize = 8; // object hash, property count
const qint64 propertyRecordMinSize = 9; // property hash, value type, null flag

QString classNameOf(const QObject* object)
{
    return QString::fromLatin1(object->metaObject()->className());
}

// Unnamed objects and Qt's own inner widgets are neither counted nor updated.
bool isSkippedName(const QString& name)
{
    return name.isEmpty() || name.startsWith(QLatin1String("qt_"));
}

void addRow(QMap<QString, QStringList>& table, const QStringList& classNames, const QStringList& entries)
{
    for (const QString& className : classNames)
        table.insert(className, entries);
}

// Value types a diff may carry. Qt's readers of lists, vectors, images, pens, brushes, fonts and curves
// reserve memory for a count taken from the data, so a few bytes could claim gigabytes; values of those
// types are refused like values that cannot be loaded. No synchronised property has such a type.
bool isDiffValueType(quint32 type)
{
    switch (type) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QSize:
    case QMetaType::QSizeF:
    case QMetaType::QPoint:
    case QMetaType::QPointF:
    case QMetaType::QRect:
    case QMetaType::QRectF:
    case QMetaType::QLine:
    case QMetaType::QLineF:
    case QMetaType::QColor:
    case QMetaType::QSizePolicy: return true;
    default: return false;
    }
}

// Value types an object event can be replayed with; other values are not even read.
bool isEventValueType(quint32 type)
{
    switch (type) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime: return true;
    default: return false;
    }
}

// Reads one QVariant as Qt writes it, after checking its type id before any of the value is read.
bool readValue(QDataStream& stream, QVariant& value, bool (*accepted)(quint32))
{
    const QByteArray typeId = stream.device()->peek(4);
    if (typeId.size() < 4 || !accepted(qFromBigEndian<quint32>(typeId.constData())))
        return false;
    stream >> value;
    return stream.status() == QDataStream::Ok;
}

// The records of a diff in ascending object-hash order, one per object hash.
using DiffRecords = QVector<QPair<quint32, ZVUISync::PropertyValues>>;

// Reads a whole property diff in Qt's encoding of QMap<unsigned int, QList<QPair<unsigned int, QVariant>>>.
// Qt's own container readers reserve what a count asks for before reading anything, so the counts are
// checked against the bytes left. False, and nothing worth applying, unless the diff was read to its end.
bool readDiff(const QByteArray& bytes, DiffRecords& diff)
{
    QDataStream stream(bytes);
    ZVUISync::setStreamFormat(stream, ZVUISync::diffStreamVersion);
    const QIODevice* device = stream.device();
    quint32 objectCount = 0;
    stream >> objectCount;
    if (stream.status() != QDataStream::Ok || objectCount > device->bytesAvailable() / objectRecordMinSize)
        return false;
    for (quint32 i = 0; i < objectCount; ++i) {
        quint32 objectHash = 0;
        quint32 propertyCount = 0;
        stream >> objectHash >> propertyCount;
        if (stream.status() != QDataStream::Ok || propertyCount > device->bytesAvailable() / propertyRecordMinSize)
            return false;
        ZVUISync::PropertyValues properties;
        properties.reserve(int(propertyCount));
        for (quint32 j = 0; j < propertyCount; ++j) {
            quint32 propertyHash = 0;
            QVariant value;
            stream >> propertyHash;
            if (stream.status() != QDataStream::Ok || !readValue(stream, value, isDiffValueType))
                return false;
            properties.append(qMakePair(propertyHash, value));
        }
        diff.append(qMakePair(objectHash, properties));
    }
    // Writers put the largest hash first; a repeated object hash keeps its first record.
    std::stable_sort(diff.begin(), diff.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    diff.erase(std::unique(diff.begin(), diff.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
               diff.end());
    return true;
}

// A property's value as snapshots and diffs carry it. Enumerations travel as plain integers: once an enum
// type is registered (a queued connection to a signal that carries it is enough), Qt would read it as that
// type and stream its name without a value, which no reader can load.
QVariant propertyValue(const QObject* object, const QMetaProperty& property)
{
    const QVariant value = property.read(object);
    if (property.isEnumType() && value.isValid())
        return QVariant(value.toInt());
    return value;
}

// An enumeration takes only its own values: an out-of-range value of an enum without a fixed type is
// undefined behaviour in the setter that receives it.
bool isAcceptedValue(const QMetaProperty& property, const QVariant& value)
{
    if (!property.isEnumType() || property.isFlagType() || value.userType() == QMetaType::QString)
        return true; // flags are plain integers; Qt looks a key up and refuses an unknown one
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok && property.enumerator().valueToKey(number) != nullptr;
}

// A server's text reads no file of the panel's: a label's rich text, and a style sheet, are confined to the
// interface's bundle.
QVariant confinedText(const QObject* object, const QMetaProperty& property, const QVariant& value)
{
    const QByteArray name = property.name();
    QVariant text = value;
    if ((name != "text" && name != "styleSheet") || !text.convert(QMetaType::QString))
        return value;
    if (name == "styleSheet")
        return confineStyleSheet(text.toString());
    if (const auto* label = qobject_cast<const QLabel*>(object))
        return confineText(text.toString(), label->textFormat());
    if (qobject_cast<const IconedLabel*>(object))
        return confineText(text.toString(), Qt::AutoText);
    return value;
}

// A diff's value in the property's own type, held to what honouring it costs; invalid when refused, or when
// it cannot be had in that type (Qt would not write it either). Bounded before a text is confined: confining
// reads a rich text whole.
QVariant boundedDiffValue(ValueCost cost, const QMetaProperty& property, const QVariant& value)
{
    if (cost == ValueCost::Free)
        return value;
    QVariant typed = value;
    if (!typed.convert(property.userType()))
        return QVariant();
    return boundedValue(cost, typed);
}

bool isDragValue(const QString& propertyName)
{
    return propertyName.contains(QLatin1String("value"), Qt::CaseInsensitive)
        || propertyName.contains(QLatin1String("level"), Qt::CaseInsensitive);
}

// Whether the property holds what value asks of it, compared in the property's own type; true when the
// two cannot be compared.
bool holds(const QObject* object, const QMetaProperty& property, const QVariant& value)
{
    if (property.isEnumType())
        return value.userType() == QMetaType::QString || propertyValue(object, property).toInt() == value.toInt();
    QVariant wanted = value;
    if (!wanted.convert(property.userType()))
        return true;
    return property.read(object) == wanted;
}

void invokeWithValue(QObject* object, const char* method, const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType: QMetaObject::invokeMethod(object, method, Qt::AutoConnection); break;
    case QMetaType::Bool:
        QMetaObject::invokeMethod(object, method, Qt::AutoConnection, Q_ARG(bool, value.toBool()));
        break;
    case QMetaType::Int:
        QMetaObject::invokeMethod(object, method, Qt::AutoConnection, Q_ARG(int, value.toInt()));
        break;
    case QMetaType::Double:
        QMetaObject::invokeMethod(object, method, Qt::AutoConnection, Q_ARG(double, value.toDouble()));
        break;
    case QMetaType::QString:
        QMetaObject::invokeMethod(object, method, Qt::AutoConnection, Q_ARG(QString, value.toString()));
        break;
    case QMetaType::QDate:
        QMetaObject::invokeMethod(object, method, Qt::AutoConnection, Q_ARG(QDate, value.toDate()));
        break;
    case QMetaType::QTime:
        QMetaObject::invokeMethod(object, method, Qt::AutoConnection, Q_ARG(QTime, value.toTime()));
        break;
    case QMetaType::QDateTime:
        QMetaObject::invokeMethod(object, method, Qt::AutoConnection, Q_ARG(QDateTime, value.toDateTime()));
        break;
    default: break;
    }
}

// The slot of ours that takes a signal's arguments: signalInt(int) for valueChanged(int), signalVoid() for
// clicked().
QString receivingSlot(const QString& signature)
{
    QString name;
    QString arguments;
    ZVUISync::parseSignature(signature, &name, &arguments);
    QString typeWord = arguments.isEmpty() ? QStringLiteral("void") : arguments;
    typeWord[0] = typeWord[0].toUpper();
    return QStringLiteral("signal%1(%2)").arg(typeWord, arguments);
}

} // namespace

ZVUISync::ZVUISync()
{
    const QStringList buttonProperties = {"enabled", "text", "iconSize", "checkable", "checked"};
    const QStringList rangeProperties = {"enabled", "value", "minimum", "maximum", "singleStep"};
    addRow(classProperties, {"QLabel", "IconedLabel", "QLineEdit", "CLineEdit"}, {"enabled", "styleSheet", "text"});
    addRow(classProperties, {"QToolButton", "QPushButton", "QRadioButton", "QCheckBox"}, buttonProperties);
    addRow(classProperties, {"ZVKButton"},
           buttonProperties + QStringList{"state", "downColor", "upColor", "grayColor", "yesColor", "noColor"});
    addRow(classProperties, {"QSpinBox", "QSlider", "QScrollBar", "QDial", "SpinSlider"}, rangeProperties);
    addRow(classProperties, {"QDoubleSpinBox"}, rangeProperties + QStringList{"decimals"});
    addRow(classProperties, {"ZVKSlider"},
           {"enabled", "value", "minimum", "maximum", "precision", "readOnly", "showMinMax", "showDecInc",
            "titleInsideBar", "barStyle", "titleSize"});
    addRow(classProperties, {"QComboBox"}, {"enabled", "currentIndex"});
    addRow(classProperties, {"ZVKClock"}, {"enabled", "readOnly", "time"});
    addRow(classProperties, {"ZVKThermometer"},
           {"enabled", "readOnly", "value", "minimum", "maximum", "gradMinimum", "gradMaximum"});
    addRow(classProperties, {"ZVKLight"},
           {"enabled", "readOnly", "binary", "level", "fillColor", "backColor", "angleShift", "barSize",
            "clickThreshold", "onLevel"});
    addRow(classProperties, {"ZVKSwitch"},
           {"enabled", "checkable", "checked", "readOnly", "invertedAppearance", "orientation", "switchStyle",
            "fillColor", "backColor"});
    addRow(classProperties, {"QTimeEdit", "QDateEdit", "QDateTimeEdit"}, {"enabled", "dateTime"});
    addRow(classProperties, {"Graphic", "ZVKGraphic"}, {"enabled", "historySize", "maxVisibleTime"});

    const QStringList buttonSignals = {"pressed()", "released()", "toggled(bool)"};
    addRow(classSignals, {"QLineEdit", "CLineEdit"},
           {"textChanged(QString)", "textEdited(QString)", "editingFinished()", "returnPressed()"});
    addRow(classSignals, {"QCheckBox", "QRadioButton"}, buttonSignals);
    addRow(classSignals, {"QToolButton", "QPushButton", "ZVKSwitch", "ZVKButton"},
           buttonSignals + QStringList{"clicked(bool)"});
    addRow(classSignals, {"QSpinBox", "QSlider", "QDial"}, {"valueChanged(int)"});
    addRow(classSignals, {"QDoubleSpinBox", "SpinSlider", "ZVKSlider", "ZVKThermometer"}, {"valueChanged(double)"});
    addRow(classSignals, {"ZVKClock"}, {"timeChanged(QTime)"});
    addRow(classSignals, {"ZVKLight"}, {"levelChanged(double)", "clicked()"});
    addRow(classSignals, {"QTimeEdit", "QDateEdit", "QDateTimeEdit"}, {"dateTimeChanged(QDateTime)"});

    setterBySignal = {{"textChanged", "setText"},   {"textEdited", "setText"},         {"toggled", "setChecked"},
                      {"valueChanged", "setValue"}, {"timeChanged", "setTime"},        {"levelChanged", "setLevel"},
                      {"dateChanged", "setDate"},   {"dateTimeChanged", "setDateTime"}};

    throttledClasses = {"QSlider",    "QScrollBar", "QDial",    "QSpinBox",       "QDoubleSpinBox",
                        "SpinSlider", "ZVKSlider",  "ZVKLight", "ZVKThermometer", "ZVKClock"};
}

void ZVUISync::setObjectList(QList<QObject*> list)
{
    if (list.isEmpty()) {
        reset();
        return;
    }
    // The old form's snapshots go first, so that the new one takes the memory they free.
    initialProps.clear();
    lastProps.clear();
    objects.clear();
    objectHashes.clear();
    positionsByHash.clear();
    positionsByObject.clear();
    objects.reserve(list.size());
    objectHashes.reserve(list.size());
    positionsByHash.reserve(list.size());
    positionsByObject.reserve(list.size());
    for (QObject* object : qAsConst(list)) {
        if (!object)
            continue;
        const QString name = object->objectName();
        if (isSkippedName(name))
            continue;
        // The class's part of the hash comes with its meta-object's tables, worked out once per class.
        const unsigned int hash = stringHash(name) ^ classInfo(object->metaObject()).classHash;
        object->setProperty(hashName, hash);
        const int position = objects.size();
        objects.append(object);
        objectHashes.append(hash);
        positionsByHash.append(qMakePair(hash, position));
        positionsByObject.append(qMakePair(quintptr(object), position));
    }
    std::sort(positionsByHash.begin(), positionsByHash.end());
    std::sort(positionsByObject.begin(), positionsByObject.end());
    initialProps = makeObjectListProperties();
    lastProps = initialProps;
    connectObjectList();
    if (flushTimerId == 0)
        flushTimerId = startTimer(flushInterval, Qt::CoarseTimer);
}

void ZVUISync::reset()
{
    objects.clear();
    objectHashes.clear();
    positionsByHash.clear();
    positionsByObject.clear();
    classInfos.clear();
    propertyNames.clear();
    signalSignatures.clear();
    initialProps.clear();
    lastProps.clear();
    applying = false;
}

unsigned int ZVUISync::stringHash(const QString& text) const
{
    // Through UTF-8 a text comes back unchanged unless it holds surrogates, which may be unpaired: only
    // those texts need the round trip.
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
    if (plain)
        return PIString(text).hash();
    const QByteArray utf8 = text.toUtf8();
    return PIString::fromUTF8(utf8.constData(), utf8.size()).hash();
}

unsigned int ZVUISync::objectHash(const QObject* object) const
{
    if (!object)
        return 0;
    return stringHash(object->objectName()) ^ PIString::fromAscii(object->metaObject()->className()).hash();
}

unsigned int ZVUISync::getObjectHash(const QObject* object) const
{
    return object ? object->property(hashName).toUInt() : 0;
}

void ZVUISync::parseSignature(QString signature, QString* name, QString* arguments)
{
    name->clear();
    arguments->clear();
    const int open = signature.indexOf(QLatin1Char('('));
    if (open < 0)
        return;
    *name = signature.left(open);
    *arguments = signature.mid(open + 1);
    arguments->chop(1);
}

const ZVUISync::ClassInfo& ZVUISync::classInfo(const QMetaObject* meta)
{
    const auto known = classInfos.constFind(meta);
    if (known != classInfos.cend())
        return *known;
    ClassInfo info;
    info.className = QString::fromLatin1(meta->className());
    info.classHash = PIString::fromAscii(meta->className()).hash();
    info.isThrottled = throttledClasses.contains(info.className);
    const QStringList propertyRow = classProperties.value(info.className);
    for (const QString& name : propertyRow) {
        SyncedProperty property;
        property.name = name.toLatin1();
        property.hash = stringHash(name);
        const int index = meta->indexOfProperty(property.name.constData());
        if (index >= 0) {
            property.property = meta->property(index);
            property.cost = valueCost(meta, property.name, property.property.userType());
        }
        property.isDragValue = info.isThrottled && isDragValue(name);
        info.propertyByHash.insert(property.hash, info.properties.size());
        info.properties.append(property);
    }
    const QStringList signalRow = classSignals.value(info.className);
    for (const QString& signature : signalRow) {
        const QByteArray slot = receivingSlot(signature).toLatin1();
        const int signalIndex = meta->indexOfSignal(signature.toLatin1().constData());
        const int slotIndex = staticMetaObject.indexOfSlot(slot.constData());
        if (signalIndex < 0 || slotIndex < 0) {
            info.unknownSignals.append(signature);
            continue;
        }
        const QMetaMethod signal = meta->method(signalIndex);
        ForwardedSignal forwarded;
        forwarded.signature = QString::fromLatin1(signal.methodSignature());
        forwarded.isCoalesced =
            info.isThrottled && forwarded.signature.contains(QLatin1String("changed"), Qt::CaseInsensitive);
        info.forwarded.insert(signalIndex, forwarded);
        info.connections.append(qMakePair(signalIndex, slotIndex));
    }
    // The highest signal first: Qt sizes a sender's table of signals to the highest one connected, so it
    // is made once per widget instead of growing (and leaving the smaller one behind) signal by signal.
    // Each signal has one connection to us, so the order is seen nowhere else.
    std::sort(info.connections.begin(), info.connections.end(),
              [](const QPair<int, int>& a, const QPair<int, int>& b) { return a.first > b.first; });
    if (!propertyNames.contains(info.className)) {
        QMap<unsigned int, QString> byHash;
        for (const QString& name : propertyRow)
            byHash.insert(stringHash(name), name);
        propertyNames.insert(info.className, byHash);
    }
    if (!signalSignatures.contains(info.className)) {
        QMap<unsigned int, QString> byHash;
        for (const QString& signature : signalRow)
            byHash.insert(stringHash(signature), signature);
        signalSignatures.insert(info.className, byHash);
    }
    return *classInfos.insert(meta, info);
}

ZVUISync::ObjectProperties ZVUISync::makeObjectProperties(QObject* object)
{
    ObjectProperties entry(object, PropertyValues());
    const ClassInfo& info = classInfo(object->metaObject());
    entry.second.reserve(info.properties.size());
    for (const SyncedProperty& property : info.properties) {
        if (!property.property.isValid()) {
            qDebug() << "Warning: property" << property.name.constData() << "doesn`t exists in class"
                     << object->metaObject()->className() << "!";
            continue;
        }
        entry.second.append(qMakePair(property.hash, propertyValue(object, property.property)));
    }
    return entry;
}

void ZVUISync::addObjectProperty(QObject* object, ObjectProperties& entry, const char* name)
{
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(name);
    if (index < 0) {
        qDebug() << "Warning: property" << name << "doesn`t exists in class" << meta->className() << "!";
        return;
    }
    entry.second.append(qMakePair(stringHash(QString::fromLatin1(name)), propertyValue(object, meta->property(index))));
}

ZVUISync::ObjectListProperties ZVUISync::makeObjectListProperties()
{
    ObjectListProperties snapshot;
    for (int i = 0; i < objects.size(); ++i) {
        if (QObject* object = objects.at(i))
            snapshot.insert(objectHashes.at(i), makeObjectProperties(object));
    }
    return snapshot;
}

void ZVUISync::applyObjectListProperties(ObjectListProperties& snapshot)
{
    const QScopedValueRollback<bool> applyingNow(applying, true);
    for (const ObjectProperties& entry : qAsConst(snapshot)) {
        if (!entry.first || isSkippedName(entry.first->objectName()))
            continue;
        applyObjectProperties(entry);
    }
}

void ZVUISync::applyObjectProperties(const ObjectProperties& entry)
{
    QObject* object = entry.first;
    if (!object || entry.second.isEmpty())
        return;
    const ClassInfo& info = classInfo(object->metaObject());
    if (info.properties.isEmpty())
        return;
    int dragged = -1; // asked only when a drag value comes
    QVarLengthArray<QPair<const QMetaProperty*, QVariant>, 16> written;
    for (const auto& pair : entry.second) {
        const auto index = info.propertyByHash.constFind(pair.first);
        if (index == info.propertyByHash.cend())
            continue;
        const SyncedProperty& property = info.properties.at(*index);
        // The operator's drag wins over the server's value until the button is released.
        if (property.isDragValue) {
            if (dragged < 0)
                dragged = isDragged(object) ? 1 : 0;
            if (dragged)
                continue;
        }
        if (!property.property.isValid() || !property.property.isWritable()) {
            // Qt's own handling of a name the class lacks or cannot write.
            object->setProperty(property.name.constData(), pair.second);
            continue;
        }
        const QVariant bounded = boundedDiffValue(property.cost, property.property, pair.second);
        if (pair.second.isValid() && !bounded.isValid())
            continue;
        const QVariant value = confinedText(object, property.property, bounded);
        if (!isAcceptedValue(property.property, value))
            continue;
        property.property.write(object, value);
        written.append(qMakePair(&property.property, value));
    }
    // The table's order puts a value before its range: a value beyond the old range, sent with the range
    // that admits it, was clamped before the range came. Written once more, it is taken now.
    for (int i = 0; i + 1 < written.size(); ++i) {
        if (!holds(object, *written.at(i).first, written.at(i).second))
            written.at(i).first->write(object, written.at(i).second);
    }
    if (!written.isEmpty())
        boundValueCombinations(object);
}

bool ZVUISync::isDragged(QObject* object) const
{
    const QWidget* widget = qobject_cast<QWidget*>(object);
    return widget && throttledClasses.contains(classNameOf(object)) && widget->testAttribute(Qt::WA_UnderMouse)
        && QGuiApplication::mouseButtons() != Qt::NoButton;
}

void ZVUISync::applyDiff(QByteArray bytes)
{
    if (objects.isEmpty() || bytes.isEmpty())
        return;
    DiffRecords diff;
    if (!readDiff(bytes, diff))
        return;
    // The records are applied as applyObjectListProperties applies a snapshot, in ascending hash order;
    // objects the diff does not name and hashes of no object are never looked at, so the work follows
    // the diff, not the form.
    const QScopedValueRollback<bool> applyingNow(applying, true);
    for (const auto& record : qAsConst(diff)) {
        QObject* object = objectOfHash(record.first);
        if (object && !isSkippedName(object->objectName()))
            applyObjectProperties(ObjectProperties(object, record.second));
    }
}

void ZVUISync::connectObjectList()
{
    for (QObject* object : qAsConst(objects)) {
        if (!object)
            continue;
        const ClassInfo& info = classInfo(object->metaObject());
        // By method index: the pairs were matched by argument type when the class was first seen, so
        // Qt's check of the two signatures on every connection is not needed.
        for (const auto& connection : info.connections)
            QMetaObject::connect(object, connection.first, this, connection.second, Qt::DirectConnection);
        // Connected by name all the same, so that Qt reports the signal the class lacks.
        for (const QString& signature : info.unknownSignals) {
            // SLOT() and SIGNAL() mark the names with "1" and "2".
            const QByteArray slot = "1" + receivingSlot(signature).toLatin1();
            const QByteArray signal = "2" + signature.toLatin1();
            connect(object, signal.constData(), this, slot.constData(), Qt::DirectConnection);
        }
    }
}

void ZVUISync::signalVoid()
{
    signalReveived(QVariant());
}

void ZVUISync::signalBool(bool value)
{
    signalReveived(value);
}

void ZVUISync::signalInt(int value)
{
    signalReveived(value);
}

void ZVUISync::signalDouble(double value)
{
    signalReveived(value);
}

void ZVUISync::signalQString(QString value)
{
    signalReveived(value);
}

void ZVUISync::signalQTime(QTime value)
{
    signalReveived(value);
}

void ZVUISync::signalQDate(QDate value)
{
    signalReveived(value);
}

void ZVUISync::signalQDateTime(QDateTime value)
{
    signalReveived(value);
}

void ZVUISync::signalReveived(const QVariant& value)
{
    if (objects.isEmpty() || applying)
        return;
    QObject* source = sender();
    const int signalIndex = senderSignalIndex();
    if (!source || signalIndex < 0)
        return;
    // Only the signals of the class's row are connected, so the row's entry is there.
    const ClassInfo& info = classInfo(source->metaObject());
    const auto forwarded = info.forwarded.constFind(signalIndex);
    if (forwarded == info.forwarded.cend())
        return;
    const QString& signature = forwarded->signature;
    if (forwarded->isCoalesced) {
        PendingSignals& entry = pending[source];
        if (!entry.guard) {
            // Values left by a destroyed widget at this address are of no use to anyone.
            entry.values.clear();
            entry.guard = source;
        }
        entry.values.insert(signature, value);
        return;
    }
    sendSignal(source, signature, value);
}

void ZVUISync::sendSignal(QObject* widget, const QString& signature, const QVariant& value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    setStreamFormat(stream, eventStreamVersion);
    stream << qint32(positionOf(widget)) << quint32(stringHash(signature)) << value;
    emit objectEvent(bytes);
}

int ZVUISync::positionOf(const QObject* object) const
{
    // A null object is not looked up: deleted objects leave null entries behind, and a new object may
    // have been built where a deleted one lived.
    if (!object)
        return -1;
    // The first place of the object.
    const auto found = std::lower_bound(positionsByObject.cbegin(), positionsByObject.cend(),
                                        qMakePair(quintptr(object), std::numeric_limits<int>::min()));
    if (found == positionsByObject.cend() || found->first != quintptr(object))
        return -1;
    return objects.at(found->second) == object ? found->second : -1;
}

QObject* ZVUISync::objectOfHash(unsigned int hash) const
{
    // The last place with that hash.
    const auto after = std::upper_bound(positionsByHash.cbegin(), positionsByHash.cend(),
                                        qMakePair(hash, std::numeric_limits<int>::max()));
    if (after == positionsByHash.cbegin() || (after - 1)->first != hash)
        return nullptr;
    // As in a snapshot, the last living object with that hash stands for it.
    for (int i = (after - 1)->second; i >= 0; --i) {
        if (objectHashes.at(i) == hash && objects.at(i))
            return objects.at(i);
    }
    return nullptr;
}

void ZVUISync::timerEvent(QTimerEvent*)
{
    flushPending();
}

void ZVUISync::flushPending()
{
    if (pending.isEmpty())
        return;
    // Taken first: a receiver of objectEvent may make widgets emit again.
    const QHash<QObject*, PendingSignals> batch = std::exchange(pending, {});
    for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
        QObject* widget = it->guard ? it.key() : nullptr;
        for (auto value = it->values.cbegin(); value != it->values.cend(); ++value)
            sendSignal(widget, value.key(), value.value());
    }
}

QByteArray ZVUISync::buildDiff(bool sinceFirst)
{
    if (objects.isEmpty())
        return QByteArray();
    ObjectListProperties changes;
    if (sinceFirst) {
        changes = objectListPropertiesDiff(initialProps, lastProps);
    } else {
        const ObjectListProperties current = makeObjectListProperties();
        changes = objectListPropertiesDiff(lastProps, current);
        lastProps = current;
    }
    PropertyDiff diff;
    for (const QObject* object : qAsConst(objects)) {
        if (!object)
            continue;
        const unsigned int hash = getObjectHash(object);
        const auto change = changes.constFind(hash);
        if (change != changes.cend() && !change->second.isEmpty())
            diff.insert(hash, change->second);
    }
    return serialize(diff);
}

ZVUISync::ObjectListProperties ZVUISync::objectListPropertiesDiff(const ObjectListProperties& older,
                                                                  const ObjectListProperties& newer)
{
    ObjectListProperties changes;
    if (older.size() != newer.size())
        return changes;
    for (auto it = older.cbegin(); it != older.cend(); ++it) {
        const auto counterpart = newer.constFind(it.key());
        if (counterpart != newer.cend())
            changes.insert(it.key(), objectPropertiesDiff(it.value(), counterpart.value()));
    }
    return changes;
}

ZVUISync::ObjectProperties ZVUISync::objectPropertiesDiff(const ObjectProperties& older, const ObjectProperties& newer)
{
    ObjectProperties changes(nullptr, PropertyValues());
    if (older.first != newer.first || older.second.size() != newer.second.size())
        return changes;
    changes.first = newer.first;
    for (int i = 0; i < older.second.size(); ++i) {
        if (older.second.at(i).second != newer.second.at(i).second)
            changes.second.append(newer.second.at(i));
    }
    return changes;
}

void ZVUISync::updateObjectProperties(ObjectProperties& entry, const QObject* object)
{
    if (!object || entry.first != object)
        return;
    // Pairs hold name hashes, as in every snapshot, so refreshed entries stay comparable.
    const QMap<unsigned int, QString> names = propertyNames.value(classNameOf(object));
    const QMetaObject* meta = object->metaObject();
    for (auto& property : entry.second) {
        const int index = meta->indexOfProperty(names.value(property.first).toLatin1().constData());
        if (index >= 0)
            property.second = propertyValue(object, meta->property(index));
    }
}

void ZVUISync::updateObjectListProperties(ObjectListProperties& snapshot)
{
    // Entries hold plain pointers: only objects that are still on the list are read.
    for (ObjectProperties& entry : snapshot) {
        if (positionOf(entry.first) >= 0)
            updateObjectProperties(entry, entry.first);
    }
}

void ZVUISync::receiveObjectEvent(QByteArray bytes)
{
    if (objects.isEmpty() || bytes.isEmpty())
        return;
    QDataStream stream(bytes);
    setStreamFormat(stream, eventStreamVersion);
    qint32 position = -1;
    quint32 signatureHash = 0;
    stream >> position >> signatureHash;
    if (stream.status() != QDataStream::Ok || position < 0 || position >= objects.size() || signatureHash == 0)
        return;
    // A cut value is not taken for a signal without argument: nothing is replayed.
    QVariant value;
    if (!readValue(stream, value, isEventValueType))
        return;
    QObject* object = objects.at(position);
    if (!object)
        return;
    QString name;
    QString arguments;
    parseSignature(signalSignatures.value(classNameOf(object)).value(signatureHash), &name, &arguments);
    const QString method = setterBySignal.value(name, name);
    if (method.isEmpty())
        return;
    invokeWithValue(object, method.toLatin1().constData(), value);
}
