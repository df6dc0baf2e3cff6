#include "RemoteClient.h"

#include "DODPaths.h"
#include "PICrypt.h"
#include "ZV_passphrases.h"

#include <QDebug>
#include <QDir>
#include <QFile>

// The cache entries: the form and the resource bundle.
const QString sTypeUI = QStringLiteral("ui");
const QString sTypeRCC = QStringLiteral("rcc");

namespace {

QString cachePath(const QString& type)
{
    return DOD::userPath(1, QString("form_%1").arg(type));
}

} // namespace

const PIByteArray& RemoteClient::key()
{
    static const PIByteArray cacheKey = PICrypt::hash(cachePassPhrase());
    return cacheKey;
}

QByteArray RemoteClient::restoreData(const QString& type)
{
    QFile file(cachePath(type));
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "Can`t open" << file.fileName() << "for read cache!";
        return QByteArray();
    }
    const PIByteArray stored = PIByteArray::fromQByteArray(file.readAll());
    return PICrypt::decrypt(stored, key()).toQByteArray();
}

void RemoteClient::cacheData(const QByteArray& data, const QString& type)
{
    QDir::home().mkdir("ZVK");
    QFile file(cachePath(type));
    if (!file.open(QIODevice::ReadWrite)) {
        qDebug() << "Can`t open" << file.fileName() << "for write cache!";
        return;
    }
    file.resize(0);
    file.write(PICrypt::crypt(PIByteArray::fromQByteArray(data), key()).toQByteArray());
}
