/*
 * Wraps libsodium to provide random bytes, a keyless BLAKE2b hash and secretbox enciphering. Every
 * entry point except version() first runs the one-time library start-up.
 */
#include "PICrypt.h"

#include <sodium.h>

#include <cstdlib>

namespace {

void ensureSodium()
{
    // A function-local static is initialised exactly once, even when first calls happen
    // concurrently, so sodium_init runs a single time.
    static const bool ready = [] {
        if (sodium_init() < 0)
            std::abort(); // no usable random source: nothing here can work safely
        return true;
    }();
    (void)ready;
}

} // namespace

static_assert(PICrypt::keySize == crypto_secretbox_KEYBYTES, "key size");
static_assert(PICrypt::nonceSize == crypto_secretbox_NONCEBYTES, "nonce size");
static_assert(PICrypt::tagSize == crypto_secretbox_MACBYTES, "tag size");

PIByteArray PICrypt::generateRandomBuff(int size)
{
    ensureSodium();
    PIByteArray r(size > 0 ? size : 0);
    if (size > 0)
        randombytes_buf(r.data(), size_t(size));
    return r;
}

PIByteArray PICrypt::hash(const PIString& phrase)
{
    ensureSodium();
    const PIByteArray text = phrase.toUTF8();
    PIByteArray r(keySize);
    crypto_generichash(r.data(), keySize, text.data(), size_t(text.size()), nullptr, 0);
    return r;
}

PIByteArray PICrypt::crypt(const PIByteArray& data, const PIByteArray& key)
{
    if (key.size() != keySize)
        return PIByteArray();
    ensureSodium();
    // The output is the nonce, then the tag, then the ciphertext, so 10 bytes of data give 24 + 16
    // + 10 = 50 bytes.
    PIByteArray r(nonceSize + tagSize + data.size());
    randombytes_buf(r.data(), nonceSize);
    crypto_secretbox_easy(r.data() + nonceSize, data.data(), size_t(data.size()), r.data(), key.data());
    return r;
}

PIByteArray PICrypt::decrypt(const PIByteArray& data, const PIByteArray& key, bool* ok)
{
    if (ok)
        *ok = false;
    if (key.size() != keySize || data.size() < nonceSize + tagSize)
        return PIByteArray();
    ensureSodium();
    // Reverses that layout: the nonce is the first 24 bytes and the tag plus ciphertext follow, so
    // a 50-byte input yields 10 bytes of plain text.
    const int plainSize = data.size() - nonceSize - tagSize;
    PIByteArray r(plainSize);
    if (crypto_secretbox_open_easy(r.data(), data.data() + nonceSize, size_t(data.size() - nonceSize), data.data(),
                                   key.data())
        != 0)
        return PIByteArray();
    if (ok)
        *ok = true;
    return r;
}

PIString PICrypt::version()
{
    return PIString(sodium_version_string());
}
