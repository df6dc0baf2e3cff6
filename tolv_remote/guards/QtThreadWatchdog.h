#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QJSEngine;

// Watches the Qt thread from a thread of its own, which the Qt thread tells every heartbeatMs that it still
// runs its event loop. When it has not for more than stallMs, every watched script engine is interrupted
// (a server's script that never ends gives the thread back) and told so on its own thread. The process's
// resident memory is read at the same pace: past residentBoundMiB every watched engine is interrupted and
// told so as well, so that it can let its heap go (a server's script that keeps ever more). A stop signal
// that the Qt thread has not taken up within stopGraceMs ends the process at once: whatever the operator
// chose is already in the session file, which is written when it changes. One instance at a time; create
// it on the Qt thread.
class QtThreadWatchdog : public QObject {
public:
    static constexpr int heartbeatMs = 500;
    static constexpr int stallMs = 3000;
    static constexpr int stopGraceMs = 5000;
    // The panel runs on boards with 1 to 2 GiB. A legitimate form needs its pictures decoded (up to 32 Mpx,
    // 128 MiB, twice while one is converted for the screen) and the picture cache (138 MiB) beside the panel
    // itself (about 100 MiB with a QML view): some 500 MiB. The rest of a 1 GiB board stays for the system.
    static constexpr qint64 residentBoundMiB = 640;

    enum class Cause { Stalled, OverMemory };

    explicit QtThreadWatchdog(QObject* parent = nullptr);
    ~QtThreadWatchdog() override;

    // An engine that runs a server's script, from its construction until its destruction begins:
    // unwatch must come before the engine's own destructor. After an interruption the engine stays
    // interrupted, and interrupted runs with the cause, queued to the engine's thread.
    static void watch(QJSEngine* engine, std::function<void(Cause)> interrupted);
    static void unwatch(QJSEngine* engine);

private:
    void run();

    QTimer heartbeat;
    std::atomic<qint64> lastBeat;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread watcher;
};
