#pragma once

#include <cstddef>
#include <cstdint>

// A TCP connection over 127.0.0.1 made with plain POSIX sockets, so that a baseline carries bytes with
// nothing of ours in the way. Both ends block and have TCP_NODELAY, as the channel's sockets do.
class PlainLoopback {
public:
    PlainLoopback();
    ~PlainLoopback();
    PlainLoopback(const PlainLoopback&) = delete;
    PlainLoopback& operator=(const PlainLoopback&) = delete;

    bool isConnected() const { return client >= 0 && server >= 0; }
    int clientSocket() const { return client; }
    int serverSocket() const { return server; }

    // Whole transfers on a blocking socket; false when the connection ended first.
    static bool writeAll(int socket, const uint8_t* data, size_t size);
    static bool readAll(int socket, uint8_t* data, size_t size);

private:
    int client = -1;
    int server = -1;
};
