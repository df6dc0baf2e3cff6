#pragma once

#include "PIByteArray.h"
#include "PIString.h"

// Authenticated symmetric cipher and hashes on libsodium.
class PICrypt {
public:
    static constexpr int keySize = 32;
    static constexpr int nonceSize = 24;
    static constexpr int tagSize = 16;

    static PIByteArray generateRandomBuff(int size);
    // 32-byte BLAKE2b of the phrase's UTF-8 bytes: the key a pass phrase stands for.
    static PIByteArray hash(const PIString& phrase);
    // Fresh random nonce, then XSalsa20-Poly1305 of data; empty when the key is not keySize bytes.
    static PIByteArray crypt(const PIByteArray& data, const PIByteArray& key);
    // Empty (ok false) for a wrong key size, input shorter than nonce and tag, or failed authentication.
    static PIByteArray decrypt(const PIByteArray& data, const PIByteArray& key, bool* ok = nullptr);
    static PIString version();
};
