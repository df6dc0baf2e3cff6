#include "ZV_keystore.h"

#include <QDataStream>

QByteArray encodeKeyStore(const KeyStore& keys)
{
    QByteArray value;
    QDataStream stream(&value, QIODevice::WriteOnly);
    stream << keys;
    return value;
}

KeyStore decodeKeyStore(const QByteArray& value)
{
    if (value.size() < 4)
        return KeyStore();
    QDataStream stream(value);
    // Qt reads the entries as a multi-map; a damaged value may hold a digest twice.
    KeyStore read;
    stream >> read;
    if (stream.status() != QDataStream::Ok)
        return KeyStore();
    KeyStore keys;
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        if (!keys.contains(it.key()))
            keys.insert(it.key(), it.value());
    return keys;
}
