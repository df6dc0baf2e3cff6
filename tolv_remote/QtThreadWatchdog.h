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
// (a server's script that never ends gives the thread back) and told so on its own thread. A stop signal
// that the Qt thread has not taken up within stopGraceMs ends the process at once: whatever the operator
// chose is already in the session file, which is written when it changes. One instance at a time; create
// it on the Qt thread.
class QtThreadWatchdog : public QObject {
public:
    static constexpr int heartbeatMs = 500;
    static constexpr int stallMs = 3000;
    static constexpr int stopGraceMs = 5000;

    explicit QtThreadWatchdog(QObject* parent = nullptr);
    ~QtThreadWatchdog() override;

    // An engine that runs a server's script, from its construction until its destruction begins:
    // unwatch must come before the engine's own destructor. After an interruption the engine stays
    // interrupted, and interrupted runs, queued to the engine's thread.
    static void watch(QJSEngine* engine, std::function<void()> interrupted);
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
