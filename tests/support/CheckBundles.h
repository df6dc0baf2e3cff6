#pragma once

// The bundles that tests/support compiles for the structure check, one per format version and compression
// of Qt's resource compiler, and the empty and QML ones (a user links zv_test_bundles); and bundles that a
// test has the same compiler make of files it names.

#include "TempFiles.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

// Qt's resource compiler, writing a binary bundle to out; whether it succeeded.
inline bool runRcc(const QStringList& arguments, const QString& out)
{
    QProcess rcc;
    rcc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    rcc.start(ZV_RCC, QStringList{"--binary", "-o", out} + arguments);
    return rcc.waitForFinished(120000) && rcc.exitStatus() == QProcess::NormalExit && rcc.exitCode() == 0;
}

// The path of check_<variant>.rcc.
inline QString checkBundlePath(const QString& variant)
{
    return QString(ZV_CHECK_BUNDLES) + "/check_" + variant + ".rcc";
}

inline QByteArray checkBundle(const QString& variant)
{
    return readFile(checkBundlePath(variant));
}

// A bundle that Qt's resource compiler makes of files (each a path inside the bundle and its content) with
// options such as --no-compress; empty when the compiler fails.
using BundleFiles = QList<QPair<QString, QByteArray>>;
inline QByteArray compiledBundle(const BundleFiles& files, const QStringList& options = QStringList())
{
    QTemporaryDir dir;
    QString qrc = "<RCC><qresource prefix=\"/\">";
    for (const auto& file : files) {
        if (!writeFile(dir.filePath("in/" + file.first), file.second))
            return QByteArray();
        qrc += "<file>" + file.first + "</file>";
    }
    const QString qrcPath = dir.filePath("in/bundle.qrc"), out = dir.filePath("bundle.rcc");
    if (!writeFile(qrcPath, (qrc + "</qresource></RCC>\n").toUtf8()))
        return QByteArray();
    return runRcc(QStringList{qrcPath} + options, out) ? readFile(out) : QByteArray();
}

inline void put32(QByteArray& bytes, qint64 at, quint32 value)
{
    qToBigEndian(value, bytes.data() + at);
}

inline void put16(QByteArray& bytes, qint64 at, quint16 value)
{
    qToBigEndian(value, bytes.data() + at);
}

inline quint32 get32(const QByteArray& bytes, qint64 at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

inline quint16 get16(const QByteArray& bytes, qint64 at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

// Where things are in a bundle that Qt's compiler wrote, found by reading it as Qt does.
struct BundleLayout {
    explicit BundleLayout(const QByteArray& b)
        : bytes(b), tree(get32(b, 8)), data(get32(b, 12)), names(get32(b, 16)), nodeSize(get32(b, 4) >= 2 ? 22 : 14)
    {}

    qint64 node(int index) const { return tree + index * nodeSize; }
    QString name(int index) const
    {
        const qint64 at = names + get32(bytes, node(index));
        QString text;
        for (int i = 0; i < get16(bytes, at); ++i)
            text += QChar(get16(bytes, at + 6 + 2 * i));
        return text;
    }
    // The node of that name; the root has none of its own.
    int named(const QString& wanted) const
    {
        for (int i = 1; node(i) + nodeSize <= bytes.size(); ++i) {
            if (name(i) == wanted)
                return i;
        }
        return -1;
    }
    // Where a file's data begins, after the length that opens it.
    qint64 content(int index) const { return data + get32(bytes, node(index) + 10) + 4; }

    const QByteArray& bytes;
    const qint64 tree, data, names, nodeSize;
};

// check_v2.rcc with its zlib-compressed file long.txt declaring that it inflates to size bytes: Qt
// allocates that much whenever the file is opened.
inline QByteArray bundleDeclaring(quint32 size)
{
    QByteArray bundle = checkBundle("v2");
    const BundleLayout at(bundle);
    put32(bundle, at.content(at.named("long.txt")), size);
    return bundle;
}
