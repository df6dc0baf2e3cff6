#pragma once

#include "PlainLoopback.h"

#include <cstddef>
#include <cstdint>
#include <string>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

// A TLS 1.3 session over a plain loopback connection, restricted to one cipher suite, with a
// certificate made for the run (the client does not check it: only the record layer is measured).
class TlsLoopback {
public:
    // suite: an OpenSSL TLS 1.3 suite name such as "TLS_CHACHA20_POLY1305_SHA256".
    explicit TlsLoopback(const char* suite);
    ~TlsLoopback();
    TlsLoopback(const TlsLoopback&) = delete;
    TlsLoopback& operator=(const TlsLoopback&) = delete;

    // The handshake succeeded with the asked suite.
    bool isReady() const { return ready; }
    std::string cipherName() const;

    // Whole transfers; the client writes and the server reads, each end on one thread at a time.
    bool clientWrite(const uint8_t* data, size_t size);
    bool serverRead(uint8_t* data, size_t size);

private:
    PlainLoopback link;
    SSL_CTX* serverContext = nullptr;
    SSL_CTX* clientContext = nullptr;
    SSL* serverSession = nullptr;
    SSL* clientSession = nullptr;
    bool ready = false;
};
