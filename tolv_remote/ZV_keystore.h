#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// The panel's key store: the SHA-1 digest of a server's description to the key that server accepted
// last. It is kept in the setting "keys" as Qt's data stream writes the map, at the stream's default
// version.
using KeyStore = QMap<QByteArray, QString>;

QByteArray encodeKeyStore(const KeyStore& keys);
// An empty store for a value shorter than 4 bytes or one that does not decode. Of a digest stored more
// than once, the entry written last is kept.
KeyStore decodeKeyStore(const QByteArray& value);
