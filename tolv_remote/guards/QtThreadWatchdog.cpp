#include "QtThreadWatchdog.h"

#include "StopSignals.h"

#include <QDebug>
#include <QJSEngine>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct WatchedEngine {
    QJSEngine* engine;
    std::function<void(QtThreadWatchdog::Cause)> interrupted;
};

// An engine is only touched here while it is listed, and it leaves the list before it is destroyed.
std::mutex enginesMutex;
std::vector<WatchedEngine> engines;

void interruptEngines(QtThreadWatchdog::Cause cause)
{
    const std::lock_guard<std::mutex> lock(enginesMutex);
    if (engines.empty())
        return;
    if (cause == QtThreadWatchdog::Cause::Stalled)
        qWarning() << "the Qt thread has not come back to its event loop for" << QtThreadWatchdog::stallMs
                   << "ms: the server's scripts are interrupted";
    else
        qWarning() << "the panel holds more than" << QtThreadWatchdog::residentBoundMiB
                   << "MiB: the server's scripts are interrupted and their QML let go";
    for (const WatchedEngine& watched : engines) {
        watched.engine->setInterrupted(true);
        QMetaObject::invokeMethod(
            watched.engine, [interrupted = watched.interrupted, cause] { interrupted(cause); }, Qt::QueuedConnection);
    }
}

// The resident set in bytes, -1 when unknown. Read with the system's own calls: Qt's file classes pass the
// file guard, which a form's scripts may be keeping busy.
qint64 residentBytes()
{
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[128];
    const ssize_t length = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (length <= 0)
        return -1;
    text[length] = 0;
    unsigned long long size = 0, resident = 0;
    if (std::sscanf(text, "%llu %llu", &size, &resident) != 2)
        return -1;
    return qint64(resident) * ::sysconf(_SC_PAGESIZE);
}

// Only what a signal handler may call: the session is on disk already.
[[noreturn]] void endAtOnce(int signalNumber)
{
    static const char message[] = "stop signal not taken up by the Qt thread: ending at once\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(128 + signalNumber);
}

} // namespace

QtThreadWatchdog::QtThreadWatchdog(QObject* parent) : QObject(parent), lastBeat(nowMs())
{
    connect(&heartbeat, &QTimer::timeout, this, [this] { lastBeat.store(nowMs()); });
    heartbeat.start(heartbeatMs);
    watcher = std::thread([this] { run(); });
}

QtThreadWatchdog::~QtThreadWatchdog()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    watcher.join();
}

void QtThreadWatchdog::watch(QJSEngine* engine, std::function<void(Cause)> interrupted)
{
    const std::lock_guard<std::mutex> lock(enginesMutex);
    engines.push_back({engine, std::move(interrupted)});
}

void QtThreadWatchdog::unwatch(QJSEngine* engine)
{
    const std::lock_guard<std::mutex> lock(enginesMutex);
    engines.erase(std::remove_if(engines.begin(), engines.end(),
                                 [engine](const WatchedEngine& watched) { return watched.engine == engine; }),
                  engines.end());
}

void QtThreadWatchdog::run()
{
    bool interrupted = false;
    bool overBound = false;
    qint64 stopSeen = -1;
    std::unique_lock<std::mutex> lock(mutex);
    while (!wake.wait_for(lock, std::chrono::milliseconds(heartbeatMs), [this] { return stopping; })) {
        const qint64 now = nowMs();
        // Once per stall: an engine interrupted stays so.
        if (now - lastBeat.load() > stallMs) {
            if (!interrupted)
                interruptEngines(Cause::Stalled);
            interrupted = true;
        } else {
            interrupted = false;
        }
        // Once per excess as well: the engines told let their heaps go, and the next ones are watched anew
        // once the panel is back under the bound.
        if (residentBytes() > residentBoundMiB * 1024 * 1024) {
            if (!overBound)
                interruptEngines(Cause::OverMemory);
            overBound = true;
        } else {
            overBound = false;
        }
        const int pending = StopSignals::pending();
        if (!pending)
            stopSeen = -1;
        else if (stopSeen < 0)
            stopSeen = now;
        else if (now - stopSeen >= stopGraceMs)
            endAtOnce(pending);
    }
}
