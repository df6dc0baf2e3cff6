/*
 * A thread of its own wakes every heartbeatMs and checks two things: whether the Qt thread's timer
 * has refreshed lastBeat lately, and whether a stop signal is pending. A stale beat interrupts the
 * listed engines once per stall. A stop left pending ends the process from this thread. The static
 * watch and unwatch share one mutex-guarded list with that thread.
 */
#include "QtThreadWatchdog.h"

#include "StopSignals.h"

#include <QDebug>
#include <QJSEngine>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// A steady clock: a change of the wall clock neither fakes nor hides a stall.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct WatchedEngine {
    QJSEngine* engine;
    std::function<void()> interrupted;
};

// An engine is only touched here while it is listed, and it leaves the list before it is destroyed.
std::mutex enginesMutex;
std::vector<WatchedEngine> engines;

void interruptEngines()
{
    const std::lock_guard<std::mutex> lock(enginesMutex);
    if (!engines.empty())
        qWarning() << "the Qt thread has not come back to its event loop for" << QtThreadWatchdog::stallMs
                   << "ms: the server's scripts are interrupted";
    for (const WatchedEngine& watched : engines) {
        watched.engine->setInterrupted(true);
        // The engine is the call's context, so interrupted runs on the engine's thread when its
        // loop turns, not here.
        QMetaObject::invokeMethod(watched.engine, watched.interrupted, Qt::QueuedConnection);
    }
}

// Only what a signal handler may call: the session is on disk already.
[[noreturn]] void endAtOnce(int signalNumber)
{
    static const char message[] = "stop signal not taken up by the Qt thread: ending at once\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(128 + signalNumber);
}

} // namespace

// lastBeat starts at construction, so the first rounds see no stall; the timer fires on the
// creating thread's loop and stops refreshing when that loop stalls.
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
        // Set under the mutex, so the waiting predicate cannot miss it; the join ends before the
        // members run() uses are destroyed.
        stopping = true;
    }
    wake.notify_all();
    watcher.join();
}

void QtThreadWatchdog::watch(QJSEngine* engine, std::function<void()> interrupted)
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
    qint64 stopSeen = -1;
    std::unique_lock<std::mutex> lock(mutex);
    // Each timeout of heartbeatMs is one round, so with stallMs 3000 a stall is seen between 3000
    // and 3500 ms after the last beat.
    while (!wake.wait_for(lock, std::chrono::milliseconds(heartbeatMs), [this] { return stopping; })) {
        const qint64 now = nowMs();
        // Once per stall: an engine interrupted stays so.
        if (now - lastBeat.load() > stallMs) {
            if (!interrupted)
                interruptEngines();
            interrupted = true;
        } else {
            interrupted = false;
        }
        const int pending = StopSignals::pending();
        // The first round that sees a pending stop times it; with stopGraceMs 5000 the process
        // ends 5 to 5.5 s later, with status 128 plus the signal, 143 for signal 15.
        if (!pending)
            stopSeen = -1;
        else if (stopSeen < 0)
            stopSeen = now;
        else if (now - stopSeen >= stopGraceMs)
            endAtOnce(pending);
    }
}
