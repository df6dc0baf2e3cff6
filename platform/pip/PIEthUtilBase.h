#pragma once

#include "PIByteArray.h"
#include "PIString.h"

// Cipher support shared by the transports: a key from a pass phrase, and enciphering with it.
class PIEthUtilBase {
public:
    // The same phrase gives the same key on every host.
    static PIByteArray createCryptKey(const PIString& phrase);

    void setCryptKey(const PIByteArray& key) { cryptKey = key; }
    const PIByteArray& getCryptKey() const { return cryptKey; }

protected:
    PIByteArray cryptData(const PIByteArray& data) const;
    PIByteArray decryptData(const PIByteArray& data, bool* ok) const;

private:
    PIByteArray cryptKey;
};
