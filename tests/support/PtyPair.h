#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>

#include <chrono>

// A pseudo-terminal pair: the serial device under test opens slavePath(), the test plays the far end of
// the line on the master. The test keeps the slave open too, so the line stays up while the device
// closes and opens.
class PtyPair {
public:
    PtyPair()
    {
        char name[256] = {0};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return;
        path = QString::fromLocal8Bit(name);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPair()
    {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isValid() const { return master >= 0 && slave >= 0; }
    QString slavePath() const { return path; }
    int masterFd() const { return master; }
    // A second handle on the device's end, for reading its terminal settings.
    int slaveFd() const { return slave; }

    // What the device sent, read until count bytes arrived or timeoutMs passed.
    QByteArray readMaster(int count, int timeoutMs)
    {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        QByteArray r;
        char buffer[4096];
        while (r.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                break;
            pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, int(left)) <= 0)
                continue;
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                r.append(buffer, int(n));
        }
        return r;
    }
    bool writeMaster(const QByteArray& bytes)
    {
        return ::write(master, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

private:
    int master = -1;
    int slave = -1;
    QString path;
};
