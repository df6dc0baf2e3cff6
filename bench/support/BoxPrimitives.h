#pragma once

#include <cstddef>
#include <cstdint>

typedef struct evp_mac_st EVP_MAC;
typedef struct evp_mac_ctx_st EVP_MAC_CTX;

// The secret box (nonce, tag, XSalsa20-Poly1305 cipher text) straight from its primitives on one core,
// libsodium's XSalsa20 keystream and OpenSSL's Poly1305, in 16 KiB chunks that stay in the cache and
// with nothing of ours around them: what the channel's cipher has to cost. Also each primitive alone.
class BoxPrimitives {
public:
    static constexpr size_t nonceSize = 24;
    static constexpr size_t tagSize = 16;
    static constexpr size_t overhead = nonceSize + tagSize;

    BoxPrimitives();
    ~BoxPrimitives();
    BoxPrimitives(const BoxPrimitives&) = delete;
    BoxPrimitives& operator=(const BoxPrimitives&) = delete;

    // Seals size bytes of text into box (overhead + size bytes), whose nonce is in place.
    void seal(uint8_t* box, const uint8_t* text, size_t size, const uint8_t* key);
    // Opens box (overhead + size bytes) into text; false when it is not authentic.
    bool open(uint8_t* text, const uint8_t* box, size_t size, const uint8_t* key);

    // The XSalsa20 keystream alone over size bytes.
    static void keystream(uint8_t* out, const uint8_t* in, size_t size, const uint8_t* nonce, const uint8_t* key);
    // OpenSSL's Poly1305 alone: the tag of size bytes under a 32-byte key.
    void mac(uint8_t* tag, const uint8_t* bytes, size_t size, const uint8_t* key);

private:
    // XORs text with the keystream of the nonce from text byte 0 on, authenticating the cipher text
    // before (opening) or after (sealing) each chunk; the tag goes to tag.
    void run(uint8_t* out, const uint8_t* in, size_t size, const uint8_t* nonce, const uint8_t* key, bool sealing,
             uint8_t* tag);

    EVP_MAC* poly1305 = nullptr;
    EVP_MAC_CTX* context = nullptr;
};
