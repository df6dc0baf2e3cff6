#pragma once

#include "PIByteArray.h"

#include <QByteArray>
#include <QString>

// The panel's session with one control server. For now it holds the enciphered interface cache: the
// last form ("ui") and resource bundle ("rcc") a server sent, one per-user file each.
class RemoteClient {
public:
    // The cache key, derived from the cache pass phrase setting at first use and kept for the process.
    static const PIByteArray& key();
    // The deciphered entry; a null array when its file cannot be opened, an empty one when it does not
    // decipher under the key.
    static QByteArray restoreData(const QString& type);
    // Replaces the entry's file with the data enciphered under the key.
    static void cacheData(const QByteArray& data, const QString& type);
};
