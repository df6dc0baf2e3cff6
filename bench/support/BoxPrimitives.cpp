/*
 * Seals and opens secret boxes laid out as nonce, then tag, then cipher text, pairing libsodium's
 * XSalsa20 with one OpenSSL Poly1305 context that is keyed afresh for each box. run derives
 * keystream block 0 itself so that its first 32 bytes key the MAC, then XORs and authenticates the
 * rest chunk by chunk; seal and open only point run at the parts of the box.
 */
#include "BoxPrimitives.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t chunkSize = 16 * 1024;
// The first half of keystream block 0 keys the authenticator; the text starts at its second half.
constexpr size_t authKeySize = 32;

} // namespace

BoxPrimitives::BoxPrimitives()
    : poly1305(EVP_MAC_fetch(nullptr, "POLY1305", nullptr)), context(EVP_MAC_CTX_new(poly1305))
{}

BoxPrimitives::~BoxPrimitives()
{
    EVP_MAC_CTX_free(context);
    EVP_MAC_free(poly1305);
}

void BoxPrimitives::run(uint8_t* out, const uint8_t* in, size_t size, const uint8_t* nonce, const uint8_t* key,
                        bool sealing, uint8_t* tag)
{
    uint8_t block0[64] = {0};
    crypto_stream_xsalsa20(block0, sizeof block0, nonce, key);
    EVP_MAC_init(context, block0, authKeySize, nullptr);
    // At most 32 text bytes use block 0; a 10-byte text gives head 10 and skips the chunk loop.
    const size_t head = std::min(size, sizeof block0 - authKeySize);
    // Opening authenticates the input before the XOR, so in and out may be the same buffer.
    if (!sealing)
        EVP_MAC_update(context, in, head);
    for (size_t i = 0; i < head; ++i)
        out[i] = in[i] ^ block0[authKeySize + i];
    if (sealing)
        EVP_MAC_update(context, out, head);
    // From block 1 on, chunk by chunk on block borders.
    for (size_t at = head; at < size; at += chunkSize) {
        const size_t n = std::min(chunkSize, size - at);
        if (!sealing)
            EVP_MAC_update(context, in + at, n);
        // chunkSize is a multiple of 64, so each chunk starts on a block: at 32 gives counter 1,
        // at 16416 gives counter 257.
        crypto_stream_xsalsa20_xor_ic(out + at, in + at, n, nonce, 1 + (at - head) / 64, key);
        if (sealing)
            EVP_MAC_update(context, out + at, n);
    }
    size_t length = 0;
    EVP_MAC_final(context, tag, &length, tagSize);
    // Block 0 holds the MAC key, so it is wiped.
    sodium_memzero(block0, sizeof block0);
}

void BoxPrimitives::seal(uint8_t* box, const uint8_t* text, size_t size, const uint8_t* key)
{
    run(box + overhead, text, size, box, key, true, box + nonceSize);
}

bool BoxPrimitives::open(uint8_t* text, const uint8_t* box, size_t size, const uint8_t* key)
{
    uint8_t tag[tagSize];
    run(text, box + overhead, size, box, key, false, tag);
    // Compares the computed tag with the stored one in constant time.
    return CRYPTO_memcmp(tag, box + nonceSize, tagSize) == 0;
}

void BoxPrimitives::keystream(uint8_t* out, const uint8_t* in, size_t size, const uint8_t* nonce, const uint8_t* key)
{
    crypto_stream_xsalsa20_xor(out, in, size, nonce, key);
}

void BoxPrimitives::mac(uint8_t* tag, const uint8_t* bytes, size_t size, const uint8_t* key)
{
    size_t length = 0;
    EVP_MAC_init(context, key, authKeySize, nullptr);
    EVP_MAC_update(context, bytes, size);
    EVP_MAC_final(context, tag, &length, tagSize);
}
