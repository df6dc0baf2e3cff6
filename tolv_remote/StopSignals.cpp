#include "StopSignals.h"

#include <QDebug>
#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> stopSignals = {SIGTERM, SIGINT, SIGHUP};

// The handler runs on whichever thread the kernel picks and may only write to a pipe; the read end is
// watched from the Qt thread.
int signalPipe[2] = {-1, -1};
std::array<struct sigaction, stopSignals.size()> previousActions;
// Lock-free, so the handler may store it; a watchdog reads it when the Qt thread does not come.
std::atomic<int> pendingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onStopSignal(int number)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a request to stop.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    pendingSignal.store(number);
    errno = savedErrno;
}

} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent)
{
    Q_ASSERT(signalPipe[0] < 0);
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning() << "stop signals are not handled:" << strerror(errno);
        return;
    }
    notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &StopSignals::readPending);
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < stopSignals.size(); ++i)
        ::sigaction(stopSignals[i], &action, &previousActions[i]);
}

StopSignals::~StopSignals()
{
    if (!notifier)
        return;
    for (size_t i = 0; i < stopSignals.size(); ++i)
        ::sigaction(stopSignals[i], &previousActions[i], nullptr);
    delete notifier;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
    pendingSignal.store(0);
}

int StopSignals::pending()
{
    return pendingSignal.load();
}

void StopSignals::readPending()
{
    unsigned char numbers[16];
    const ssize_t count = ::read(signalPipe[0], numbers, sizeof numbers);
    if (count <= 0)
        return;
    pendingSignal.store(0);
    // Several signals in a row ask for the same thing.
    qDebug() << "stop signal" << numbers[0];
    emit received(numbers[0]);
}
