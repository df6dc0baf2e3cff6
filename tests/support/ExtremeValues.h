/*
 * makeExtremeValues switches on a QMetaType id and pairs each value with a label and the matching
 * form element, built by the extreme_detail helpers. extremeValues keeps the result per type in a
 * static hash, so the large texts are built only once per type. extremeText is itself a
 * function-local static that every text case shares.
 */
#pragma once

// Values far past anything a real form holds, for every value type a widget property of size, count, number
// or text has: as a diff carries them (a QVariant) and as a form spells them (the value element Qt's builder
// reads).

#include <QFont>
#include <QHash>
#include <QMetaType>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVector>

#include <climits>

// One case of a type: name labels it in test output, value is what a diff would carry, and element
// is the same value as form XML.
struct ExtremeValue {
    QString name;
    QVariant value;
    // The value element of a form's property.
    QString element;
};

// 10 Mi characters: words, so that a widget that wraps text has places to break.
inline const QString& extremeText()
{
    // 10485760 / 11 is 953250, plus 1 gives 953251 repeats, or 10485761 characters; left trims
    // this to exactly 10485760, so the last word loses its trailing space.
    static const QString text =
        QStringLiteral("x123456789 ").repeated(10 * 1024 * 1024 / 11 + 1).left(10 * 1024 * 1024);
    return text;
}

namespace extreme_detail {

inline QString number(qint64 n)
{
    return QString::number(n);
}

// For example, sizeElement("size", 16000, 16000) gives
// <size><width>16000</width><height>16000</height></size>.
inline QString sizeElement(const char* tag, qint64 w, qint64 h)
{
    return QString("<%1><width>%2</width><height>%3</height></%1>").arg(tag, number(w), number(h));
}

inline QString rectElement(const char* tag, qint64 x, qint64 y, qint64 w, qint64 h)
{
    return QString("<%1><x>%2</x><y>%3</y><width>%4</width><height>%5</height></%1>")
        .arg(tag, number(x), number(y), number(w), number(h));
}

inline QString pointElement(const char* tag, qint64 x, qint64 y)
{
    return QString("<%1><x>%2</x><y>%3</y></%1>").arg(tag, number(x), number(y));
}

} // namespace extreme_detail

// The extreme values of a type; none for a type that is not a size, count, number or text.
inline QVector<ExtremeValue> makeExtremeValues(int type)
{
    using namespace extreme_detail;
    // The integer cases run from INT_MAX down to INT_MIN. The size pairs serve as widths and
    // heights, as rectangles' extents and as points' coordinates.
    const QVector<qint64> integers = {INT_MAX, 100000, -100000, INT_MIN};
    const QVector<QPair<qint64, qint64>> sizes = {
        {16000, 16000}, {100000, 100000}, {INT_MAX, INT_MAX}, {-100000, -100000}};
    QVector<ExtremeValue> values;
    switch (type) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
        // Int, Long and Short all carry an int variant and a <number> element.
        for (const qint64 n : integers)
            values.append({number(n), QVariant(int(n)), "<number>" + number(n) + "</number>"});
        break;
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
        // UINT_MAX fits in qint64, so this loop can hold it before casting to uint.
        for (const qint64 n : {qint64(INT_MAX), qint64(100000), qint64(UINT_MAX)})
            values.append({number(n), QVariant(uint(n)), "<uInt>" + number(n) + "</uInt>"});
        break;
    case QMetaType::LongLong:
        for (const qint64 n : {qint64(LLONG_MAX), qint64(INT_MAX), qint64(100000), qint64(-100000), qint64(LLONG_MIN)})
            values.append({number(n), QVariant(n), "<longLong>" + number(n) + "</longLong>"});
        break;
    case QMetaType::ULongLong:
        // ULLONG_MAX does not fit in qint64, so this case loops over quint64 and prints with the
        // unsigned QString::number.
        for (const quint64 n : {quint64(ULLONG_MAX), quint64(INT_MAX), quint64(100000)})
            values.append({QString::number(n), QVariant(n), "<uLongLong>" + QString::number(n) + "</uLongLong>"});
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const char* tag = type == QMetaType::Double ? "double" : "float";
        for (const double d : {double(INT_MAX), 100000.0, -100000.0, -double(INT_MAX), 1e300}) {
            // 17 significant digits are enough for the text to read back as the same double; the
            // name and the element share this text.
            const QString text = QString::number(d, 'g', 17);
            const QVariant value = type == QMetaType::Double ? QVariant(d) : QVariant(float(d));
            values.append({text, value, QString("<%1>%2</%1>").arg(tag, text)});
        }
        break;
    }
    case QMetaType::QSize:
        for (const auto& [w, h] : sizes)
            values.append({number(w) + "x" + number(h), QSize(int(w), int(h)), sizeElement("size", w, h)});
        break;
    case QMetaType::QSizeF:
        for (const auto& [w, h] : sizes)
            values.append({number(w) + "x" + number(h), QSizeF(w, h), sizeElement("sizef", w, h)});
        break;
    case QMetaType::QRect:
        // Rectangles sit at the origin, with the pair as width and height.
        for (const auto& [w, h] : sizes)
            values.append({number(w) + "x" + number(h), QRect(0, 0, int(w), int(h)), rectElement("rect", 0, 0, w, h)});
        break;
    case QMetaType::QRectF:
        for (const auto& [w, h] : sizes)
            values.append({number(w) + "x" + number(h), QRectF(0, 0, w, h), rectElement("rectf", 0, 0, w, h)});
        break;
    case QMetaType::QPoint:
        for (const auto& [x, y] : sizes)
            values.append({number(x) + "," + number(y), QPoint(int(x), int(y)), pointElement("point", x, y)});
        break;
    case QMetaType::QPointF:
        for (const auto& [x, y] : sizes)
            values.append({number(x) + "," + number(y), QPointF(x, y), pointElement("pointf", x, y)});
        break;
    case QMetaType::QString:
        values.append({"10 Mi characters", extremeText(), "<string>" + extremeText() + "</string>"});
        break;
    case QMetaType::QByteArray:
        // The text is all ASCII, so toLatin1 keeps every character.
        values.append({"10 Mi characters", extremeText().toLatin1(), "<cstring>" + extremeText() + "</cstring>"});
        break;
    case QMetaType::QStringList:
        // Two cases: one huge string, and 90000 one-character strings.
        values.append({"10 Mi characters", QStringList{extremeText()},
                       "<stringlist><string>" + extremeText() + "</string></stringlist>"});
        // As many as a form's elements allow.
        values.append({"90000 texts", QStringList(QVector<QString>(90000, "x").toList()),
                       "<stringlist>" + QString("<string>x</string>").repeated(90000) + "</stringlist>"});
        break;
    case QMetaType::QUrl:
        values.append({"10 Mi characters", QUrl("qrc:/" + extremeText()),
                       "<url><string>qrc:/" + extremeText() + "</string></url>"});
        break;
    // The variant holds the plain text, and the element spells it as a <string>.
    case QMetaType::QKeySequence:
        values.append({"10 Mi characters", extremeText(), "<string>" + extremeText() + "</string>"});
        break;
    case QMetaType::QFont:
        for (const qint64 n : {qint64(INT_MAX), qint64(100000), qint64(16000), qint64(-100000)}) {
            QFont font;
            // The point size is bounded to at least 1, so -100000 gives a 1 pt font while the name
            // and element still carry -100000.
            font.setPointSize(int(qBound(qint64(1), n, qint64(INT_MAX))));
            values.append({number(n) + " pt", font, "<font><pointsize>" + number(n) + "</pointsize></font>"});
        }
        break;
    // Any other type yields no values.
    default: break;
    }
    return values;
}

// The extreme values of a property's type, shared: the texts among them are tens of MiB.
inline QVector<ExtremeValue> extremeValues(int type)
{
    // Built once per type and kept for the life of the process; QVector's implicit sharing lets
    // each caller hold the same data without copying the large texts.
    static QHash<int, QVector<ExtremeValue>> made;
    const auto found = made.constFind(type);
    // insert returns an iterator to the stored vector, so the first call for a type both caches
    // the values and returns them.
    return found != made.cend() ? *found : *made.insert(type, makeExtremeValues(type));
}
