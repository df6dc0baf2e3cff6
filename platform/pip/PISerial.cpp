/*
 * Drives a serial port through termios, with the descriptor guarded by portMutex. Writes and the
 * reader thread take the descriptor through acquire() and release(), so closeDevice() can set
 * closing, wake them through the eventfd and wait until users drops to zero before closing it.
 * Each run() pass waits on the port and the eventfd together for at most idleSliceMs, reads one
 * block and hands it to threadedReadEvent. lineSettings() turns the device properties into termios
 * values, which are applied on open or by applySettings().
 */
#include "PISerial.h"

#include "PICout.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

// Upper bound of one wait of the reader, so that a plain PIThread::stop() is noticed without a wake-up.
constexpr int idleSliceMs = 100;
// Bytes read in one run() pass, into a stack buffer.
constexpr int readBlockSize = 4096;

// Maps a baud rate to its termios constant; a rate missing from the table, 0 or negative among
// them, is refused.
struct SpeedCode {
    int baud;
    speed_t code;
};

const SpeedCode speedCodes[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// Linear search; *code is left untouched when it returns false.
bool speedCode(int baud, speed_t* code)
{
    for (const SpeedCode& s : speedCodes)
        if (s.baud == baud) {
            *code = s.code;
            return true;
        }
    return false;
}

// The default only ever serves 8, since lineSettings() checks 5..8 before calling it.
tcflag_t sizeFlag(int bits)
{
    switch (bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

} // namespace

PISerial::PISerial() : PISerial(PIString())
{}

// The eventfd is non-blocking so that drainWake() stops once the counter is spent; if it cannot be
// made, wakeFd stays -1 and signalWake() and drainWake() do nothing.
PISerial::PISerial(const PIString& path, int speed, int parameters)
    : PIIODevice(path), wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    setSpeed(speed);
    setDataBitsCount(8);
    setParameters(parameters);
}

// The thread is stopped and woken out of its poll before close(), so that closeDevice() does not
// wait on a reader still holding the port.
PISerial::~PISerial()
{
    stop(false);
    signalWake();
    waitForFinish();
    close();
    if (wakeFd >= 0)
        ::close(wakeFd);
}

void PISerial::setSpeed(int speed)
{
    setInSpeed(speed);
    setOutSpeed(speed);
}

void PISerial::setParameter(Parameters parameter, bool on)
{
    const int p = parameters();
    setParameters(on ? (p | parameter) : (p & ~parameter));
}

bool PISerial::isSpeedSupported(int speed)
{
    speed_t code;
    return speedCode(speed, &code);
}

bool PISerial::applySettings()
{
    std::lock_guard<std::mutex> guard(portMutex);
    return applySettingsTo(portFd);
}

bool PISerial::lineSettings(termios& t) const
{
    bool ok = true;
    // cfmakeraw() sets CS8, so the old size is kept first: a count of 9 on a CS7 port leaves CS7.
    const tcflag_t previousSize = t.c_cflag & CSIZE;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~CRTSCTS;
    // Reads return at once with whatever has arrived; run() does the waiting in poll().
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;

    speed_t inCode = 0, outCode = 0;
    const bool inValid = speedCode(inSpeed(), &inCode);
    const bool outValid = speedCode(outSpeed(), &outCode);
    if (inValid)
        cfsetispeed(&t, inCode);
    if (outValid)
        cfsetospeed(&t, outCode);
    // Each speed is applied on its own: input 115200 and output 7 sets the input speed, keeps the
    // old output speed and gives false.
    if (!inValid || !outValid) {
        PICout(piDebug) << "PISerial:" << path() << "cannot run at" << inSpeed() << "/" << outSpeed() << "baud";
        ok = false;
    }

    const int bits = dataBitsCount();
    t.c_cflag &= ~CSIZE;
    if (bits >= 5 && bits <= 8) {
        t.c_cflag |= sizeFlag(bits);
    } else {
        t.c_cflag |= previousSize;
        PICout(piDebug) << "PISerial:" << path() << "has no" << bits << "bit characters";
        ok = false;
    }

    const int p = parameters();
    t.c_cflag &= ~(PARENB | PARODD | CSTOPB);
    if (p & ParityControl) {
        t.c_cflag |= PARENB;
        if (p & ParityOdd)
            t.c_cflag |= PARODD;
        t.c_iflag |= INPCK;
    }
    if (p & TwoStopBits)
        t.c_cflag |= CSTOPB;
    return ok;
}

// Under portMutex. A closed port (fd -1) only has its values checked.
bool PISerial::applySettingsTo(int fd)
{
    // Zeroed so that a closed port's values are checked against an empty termios.
    termios t = {};
    if (fd >= 0 && tcgetattr(fd, &t) != 0)
        return false;
    const bool ok = lineSettings(t);
    if (fd < 0)
        return ok;
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        PICout(piDebug) << "PISerial:" << path() << "refused its settings, errno" << errno;
        return false;
    }
    return ok;
}

int PISerial::bytesToSend() const
{
    std::lock_guard<std::mutex> guard(portMutex);
    int n = 0;
    if (portFd < 0 || ioctl(portFd, TIOCOUTQ, &n) != 0)
        return -1;
    return n;
}

bool PISerial::openDevice()
{
    const PIString p = path();
    // Non-blocking so that writeDevice() gets EAGAIN and waits in slices instead of blocking
    // inside write().
    const int fd = ::open(p.toStdString().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        PICout(piDebug) << "PISerial: cannot open" << p << "errno" << errno;
        return false;
    }
    termios t;
    if (tcgetattr(fd, &t) != 0) {
        PICout(piDebug) << "PISerial:" << p << "is no terminal";
        ::close(fd);
        return false;
    }
    // If the port was opened meanwhile, the new descriptor is dropped and open still succeeds.
    std::lock_guard<std::mutex> guard(portMutex);
    if (portFd >= 0) {
        ::close(fd);
        return true;
    }
    // Spends wake signals left from before, so the reader is not woken at once; refused settings
    // do not fail the open.
    drainWake();
    applySettingsTo(fd);
    portFd = fd;
    return true;
}

bool PISerial::closeDevice()
{
    std::unique_lock<std::mutex> guard(portMutex);
    if (portFd < 0)
        return false;
    // closing stops further acquire() calls; the wait gives up the mutex so release() can count
    // users down.
    closing = true;
    signalWake();
    portIdle.wait(guard, [this] { return users == 0; });
    ::close(portFd);
    portFd = -1;
    closing = false;
    // Spends the wake signal that woke the reader, now that nobody uses the port.
    drainWake();
    return true;
}

int PISerial::acquire()
{
    std::lock_guard<std::mutex> guard(portMutex);
    if (portFd < 0 || closing)
        return -1;
    ++users;
    return portFd;
}

void PISerial::release()
{
    {
        std::lock_guard<std::mutex> guard(portMutex);
        --users;
    }
    // Notifies after the lock is let go, so the woken closer does not block on it again.
    portIdle.notify_all();
}

int PISerial::writeDevice(const void* data, int size)
{
    const int fd = acquire();
    if (fd < 0)
        return -1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    int written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, bytes + written, size_t(size - written));
        if (n > 0) {
            written += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            PICout(piDebug) << "PISerial:" << path() << "write failed, errno" << errno;
            break;
        }
        // The full line is waited for in slices, so that a close is noticed soon.
        pollfd out = {fd, POLLOUT, 0};
        if (poll(&out, 1, idleSliceMs) < 0 && errno != EINTR)
            break;
        std::lock_guard<std::mutex> guard(portMutex);
        if (closing)
            break;
    }
    release();
    // A failure after some bytes still returns the count: 10 of 100 written, then an error, gives
    // 10.
    return written > 0 || size == 0 ? written : -1;
}

void PISerial::interrupt()
{
    signalWake();
}

void PISerial::run()
{
    const int fd = acquire();
    if (fd < 0) {
        // A closed port sleeps, so the thread loop does not spin.
        sleepUnlessStopped(idleSliceMs);
        return;
    }
    uint8_t buffer[readBlockSize];
    ssize_t n = 0;
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    // revents starts at 0, so a timeout or poll error reads nothing and wakes nothing; a failed
    // read leaves n at -1 and delivers nothing.
    if (poll(fds, 2, idleSliceMs) > 0 && (fds[0].revents & POLLIN))
        n = ::read(fd, buffer, sizeof buffer);
    if (fds[1].revents & POLLIN) {
        std::lock_guard<std::mutex> guard(portMutex);
        // A close drains the signal itself once the port is free; a stop's signal is spent here.
        if (!closing)
            drainWake();
    }
    // Released before the handler runs, so slow handling never holds back a close.
    release();
    if (n > 0)
        threadedReadEvent(buffer, int(n));
}

void PISerial::signalWake()
{
    // The eventfd adds each signal to its counter; a single read in drainWake() resets it, and the
    // loop ends on EAGAIN.
    const uint64_t one = 1;
    if (wakeFd >= 0)
        (void)::write(wakeFd, &one, sizeof one);
}

void PISerial::drainWake()
{
    uint64_t count;
    if (wakeFd >= 0)
        while (::read(wakeFd, &count, sizeof count) > 0) {}
}
