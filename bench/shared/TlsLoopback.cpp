/*
 * Builds a TLS 1.3 session on top of a PlainLoopback. It makes a P-256 key and a self-signed
 * certificate, then server and client contexts limited to TLS 1.3 and the named suite. The
 * handshake runs SSL_accept on a helper thread and SSL_connect on the calling thread. ready is set
 * only when both succeed and the negotiated cipher has the name that was asked for. The destructor
 * frees the sessions before the contexts, and the PlainLoopback member closes the sockets after
 * that.
 */
#include "TlsLoopback.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <thread>

namespace {

// A self-signed P-256 certificate valid for an hour.
X509* makeCertificate(EVP_PKEY* key)
{
    X509* cert = X509_new();
    if (!cert)
        return nullptr;
    // The value 2 is the zero-based encoding of X.509 version 3.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("bench"), -1, -1, 0);
    // Setting the issuer to the subject name makes the certificate self-signed.
    X509_set_issuer_name(cert, name);
    if (X509_sign(cert, key, EVP_sha256()) == 0) {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

SSL_CTX* makeContext(const SSL_METHOD* method, const char* suite)
{
    SSL_CTX* c = SSL_CTX_new(method);
    if (!c)
        return nullptr;
    SSL_CTX_set_min_proto_version(c, TLS1_3_VERSION);
    SSL_CTX_set_max_proto_version(c, TLS1_3_VERSION);
    SSL_CTX_set_ciphersuites(c, suite);
    return c;
}

} // namespace

TlsLoopback::TlsLoopback(const char* suite)
{
    if (!link.isConnected())
        return;
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = key ? makeCertificate(key) : nullptr;
    serverContext = makeContext(TLS_server_method(), suite);
    clientContext = makeContext(TLS_client_method(), suite);
    if (cert && serverContext && clientContext && SSL_CTX_use_certificate(serverContext, cert) == 1
        && SSL_CTX_use_PrivateKey(serverContext, key) == 1) {
        // No verification: the certificate exists only for this run.
        SSL_CTX_set_verify(clientContext, SSL_VERIFY_NONE, nullptr);
        serverSession = SSL_new(serverContext);
        clientSession = SSL_new(clientContext);
        SSL_set_fd(serverSession, link.serverSocket());
        SSL_set_fd(clientSession, link.clientSocket());
        int accepted = 0;
        // Each side blocks until the other answers, so the server half needs its own thread;
        // accepted is read only after the join.
        std::thread serverSide([&] { accepted = SSL_accept(serverSession); });
        const int connected = SSL_connect(clientSession);
        serverSide.join();
        const char* name = SSL_CIPHER_get_name(SSL_get_current_cipher(clientSession));
        // If "TLS_AES_128_GCM_SHA256" is asked for but another suite is negotiated, ready stays
        // false.
        ready = accepted == 1 && connected == 1 && name && std::strcmp(name, suite) == 0;
    }
    // Both free calls accept null, so this cleanup runs on every path.
    X509_free(cert);
    EVP_PKEY_free(key);
}

TlsLoopback::~TlsLoopback()
{
    SSL_free(clientSession);
    SSL_free(serverSession);
    SSL_CTX_free(clientContext);
    SSL_CTX_free(serverContext);
}

std::string TlsLoopback::cipherName() const
{
    const char* name = clientSession ? SSL_CIPHER_get_name(SSL_get_current_cipher(clientSession)) : nullptr;
    return name ? name : "";
}

bool TlsLoopback::clientWrite(const uint8_t* data, size_t size)
{
    while (size > 0) {
        // SSL_write takes an int length, so larger transfers go in pieces of at most INT_MAX.
        const int chunk = int(std::min<size_t>(size, INT_MAX));
        const int n = SSL_write(clientSession, data, chunk);
        // A result of 0 or less means the session failed or closed, so the transfer gives false.
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool TlsLoopback::serverRead(uint8_t* data, size_t size)
{
    while (size > 0) {
        const int chunk = int(std::min<size_t>(size, INT_MAX));
        const int n = SSL_read(serverSession, data, chunk);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}
