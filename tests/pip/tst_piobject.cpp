/*
 * Checks event delivery between PIObjects, along with PITimer and PIThread. A PIEvent subscribed
 * with piConnectU and no performer runs its handler at once on the raising thread. With a
 * performer, each raise copies its arguments into that object's queue, and they run only when
 * callQueuedEvents drains the queue on the calling thread. The cases cover queue order, argument
 * copies, dropped subscriptions of destroyed receivers, nested and budgeted drains, and the
 * queue-level watch. Source raises the events, and Sink records what its handlers receive and on
 * which thread.
 */
#include "PIByteArray.h"
#include "PIObject.h"
#include "PIThread.h"
#include "PITimeMeasurer.h"
#include "PITimer.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace {

class Source : public PIObject {
public:
    PIEvent<int, PIByteArray> dataEvent;
    PIEvent<> pingEvent;
};

class Sink : public PIObject {
public:
    void onData(int seq, PIByteArray data)
    {
        seqs.push_back(seq);
        payloads.push_back(data);
        threads.push_back(std::this_thread::get_id());
    }
    void onPing() { ++pings; }

    std::vector<int> seqs;
    std::vector<PIByteArray> payloads;
    std::vector<std::thread::id> threads;
    std::atomic<int> pings{0};
};

// Counts begin, run and end calls. Stopping in the destructor ends the thread before the atomic
// counters it increments are destroyed.
class CountingThread : public PIThread {
public:
    ~CountingThread() override { stop(true); }
    std::atomic<int> begins{0}, runs{0}, ends{0};

protected:
    void begin() override { ++begins; }
    void run() override { ++runs; }
    void end() override { ++ends; }
};

} // namespace

class TestPIObject : public QObject {
    Q_OBJECT
private slots:
    void directCallRunsOnRaisingThread();
    void queuedCallsKeepRaiseOrderAcrossThreads();
    void queuedArgumentsAreCopies();
    void destroyedReceiverIsNotCalled();
    void raisingNeverWaitsForARunningQueuedHandler();
    void subscriptionEndedByAHandlerSkipsTheRestOfTheQueue();
    void nestedDrainContinuesInOrder();
    void budgetedRunTakesOnlyWhatWaitedWhenItBegan();
    void budgetedRunStopsOnceItsBudgetIsSpent_data();
    void budgetedRunStopsOnceItsBudgetIsSpent();
    void watchSeesEveryLevelInOrderOnTheChangingThread();
    void callableSubscriptionForwardsEvent();
    void timerTicksOnItsOwnThread();
    void threadRunsBeginRunEndAndStops();
};

// No performer is given, so the handler runs synchronously on thread t.
void TestPIObject::directCallRunsOnRaisingThread()
{
    Source src;
    Sink sink;
    piConnectU(src.dataEvent, &sink, &Sink::onData);
    std::thread t([&] { src.dataEvent(1, PIByteArray{1}); });
    const auto raiser = t.get_id();
    t.join();
    QCOMPARE(int(sink.seqs.size()), 1);
    QVERIFY(sink.threads[0] == raiser);
}

// Four threads raise 500 events each. The mutex makes next++ and the raise one step, so sequence
// numbers enter the queue in raise order, 0 to 1999, and the drain must keep that order.
void TestPIObject::queuedCallsKeepRaiseOrderAcrossThreads()
{
    Source src;
    Sink sink;
    piConnectU(src.dataEvent, &sink, &Sink::onData, &sink);
    std::mutex order;
    int next = 0;
    std::vector<std::thread> raisers;
    for (int t = 0; t < 4; ++t)
        raisers.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                std::lock_guard<std::mutex> guard(order);
                src.dataEvent(next++, PIByteArray{uint8_t(i)});
            }
        });
    for (auto& t : raisers)
        t.join();
    QVERIFY(sink.seqs.empty()); // nothing runs until the performer drains its queue
    QCOMPARE(sink.queuedEventsCount(), 2000);
    sink.callQueuedEvents();
    QCOMPARE(int(sink.seqs.size()), 2000);
    for (int i = 0; i < 2000; ++i) {
        QCOMPARE(sink.seqs[size_t(i)], i);
        QVERIFY(sink.threads[size_t(i)] == std::this_thread::get_id());
    }
}

// The queue keeps the payload as it was when raised; changing and growing the original later must
// not reach the handler.
void TestPIObject::queuedArgumentsAreCopies()
{
    Source src;
    Sink sink;
    piConnectU(src.dataEvent, &sink, &Sink::onData, &sink);
    PIByteArray payload{1, 2, 3};
    src.dataEvent(7, payload);
    payload.data()[0] = 99;
    payload.append(uint8_t(4));
    sink.callQueuedEvents();
    QCOMPARE(sink.payloads.at(0), (PIByteArray{1, 2, 3}));
}

// gone is subscribed twice, queued on performer and direct. The direct subscription already
// counted one ping. When gone's scope ends, both subscriptions must disappear, and the call
// already queued on performer must be dropped unrun.
void TestPIObject::destroyedReceiverIsNotCalled()
{
    Source src;
    Sink performer;
    {
        Sink gone;
        piConnectU(src.pingEvent, &gone, &Sink::onPing, &performer);
        piConnectU(src.pingEvent, &gone, &Sink::onPing);
        src.pingEvent(); // queued on performer while gone still lives
        QCOMPARE(gone.pings.load(), 1);
    }
    QCOMPARE(src.pingEvent.subscriptionCount(), 0);
    src.pingEvent();
    performer.callQueuedEvents(); // must not touch the destroyed receiver
    QCOMPARE(performer.pings.load(), 0);
}

// The first queued handler blocks on the performer's thread until released. Meanwhile 100 raises
// from another thread must complete, so a raise must not wait for a running queued handler.
void TestPIObject::raisingNeverWaitsForARunningQueuedHandler()
{
    Source src;
    Sink sink;
    std::promise<void> handlerStarted;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> calls{0};
    piConnectU(
        src.dataEvent, &sink,
        [&](int seq, const PIByteArray&) {
            ++calls;
            if (seq == 0) {
                handlerStarted.set_value();
                released.wait();
            }
        },
        &sink);
    src.dataEvent(0, PIByteArray());
    std::thread performer([&] { sink.callQueuedEvents(); });
    handlerStarted.get_future().wait();
    // The first call is running on the performer's thread; more raises from another thread queue at once.
    auto raising = std::async(std::launch::async, [&] {
        for (int i = 1; i <= 100; ++i)
            src.dataEvent(i, PIByteArray{uint8_t(i)});
    });
    // The result is taken before the release, so a raise stuck behind the handler shows as a
    // timeout instead of a hang.
    const bool raisedWhileBusy = raising.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.set_value();
    raising.wait();
    performer.join();
    QVERIFY(raisedWhileBusy);
    // Whatever the performer's drain did not take runs here: 1 + 100 = 101 calls in all.
    sink.callQueuedEvents();
    QCOMPARE(calls.load(), 101);
}

// The handler destroys its receiver while running call 1, so calls 2 and 3, still queued, must be
// skipped, and the subscription must end.
void TestPIObject::subscriptionEndedByAHandlerSkipsTheRestOfTheQueue()
{
    Source src;
    Sink performer;
    auto receiver = std::make_unique<Sink>();
    std::vector<int> seen;
    piConnectU(
        src.dataEvent, receiver.get(),
        [&](int seq, const PIByteArray&) {
            seen.push_back(seq);
            if (seq == 1)
                receiver.reset(); // the calls queued behind this one belong to a receiver that is gone
        },
        &performer);
    for (int i = 0; i < 4; ++i)
        src.dataEvent(i, PIByteArray());
    QCOMPARE(performer.queuedEventsCount(), 4);
    performer.callQueuedEvents();
    QCOMPARE(seen, (std::vector<int>{0, 1}));
    QCOMPARE(src.dataEvent.subscriptionCount(), 0);
}

// The handler for 0 drains the same queue again, which runs 1 to 3 nested; the outer drain then
// finds nothing left, so each call runs once and in order.
void TestPIObject::nestedDrainContinuesInOrder()
{
    Source src;
    Sink sink;
    std::vector<int> seen;
    piConnectU(
        src.dataEvent, &sink,
        [&](int seq, const PIByteArray&) {
            seen.push_back(seq);
            if (seq == 0)
                sink.callQueuedEvents(); // as a nested event loop would
        },
        &sink);
    for (int i = 0; i < 4; ++i)
        src.dataEvent(i, PIByteArray());
    sink.callQueuedEvents();
    QCOMPARE(seen, (std::vector<int>{0, 1, 2, 3}));
}

// A 10-second budget is never spent here, yet the run takes only the three calls waiting when it
// began. The call raised during call 0 stays queued, and the returned 1 is the number left.
void TestPIObject::budgetedRunTakesOnlyWhatWaitedWhenItBegan()
{
    Source src;
    Sink sink;
    std::vector<int> seen;
    piConnectU(
        src.dataEvent, &sink,
        [&](int seq, const PIByteArray&) {
            seen.push_back(seq);
            if (seq == 0)
                src.dataEvent(100, PIByteArray()); // arrives while the run goes on
        },
        &sink);
    for (int i = 0; i < 3; ++i)
        src.dataEvent(i, PIByteArray());
    QCOMPARE(sink.callQueuedEvents(10000), 1);
    QCOMPARE(seen, (std::vector<int>{0, 1, 2}));
    QCOMPARE(sink.callQueuedEvents(10000), 0);
    QCOMPARE(seen, (std::vector<int>{0, 1, 2, 100}));
}

void TestPIObject::budgetedRunStopsOnceItsBudgetIsSpent_data()
{
    QTest::addColumn<int>("budgetMs");
    QTest::addColumn<int>("callMs");
    // A budget of 0 still runs one call.
    QTest::newRow("no budget runs one call") << 0 << 0;
    QTest::newRow("calls of 10 ms in a budget of 25 ms") << 25 << 10;
}

void TestPIObject::budgetedRunStopsOnceItsBudgetIsSpent()
{
    QFETCH(int, budgetMs);
    QFETCH(int, callMs);
    Source src;
    Sink sink;
    std::vector<int> seen;
    piConnectU(
        src.dataEvent, &sink,
        [&](int seq, const PIByteArray&) {
            seen.push_back(seq);
            std::this_thread::sleep_for(std::chrono::milliseconds(callMs));
        },
        &sink);
    const int total = 10;
    for (int i = 0; i < total; ++i)
        src.dataEvent(i, PIByteArray());
    const int left = sink.callQueuedEvents(budgetMs);
    const int ran = total - left;
    QCOMPARE(int(seen.size()), ran);
    QVERIFY(ran >= 1);
    // With 10 ms calls in a 25 ms budget, the limit is 25/10 + 1 = 3, since the last call may end
    // past the budget.
    QVERIFY(ran <= (callMs > 0 ? budgetMs / callMs + 1 : 1));
    // The rest follows in later runs, in order.
    while (sink.callQueuedEvents(budgetMs) > 0) {}
    QCOMPARE(int(seen.size()), total);
    for (int i = 0; i < total; ++i)
        QCOMPARE(seen[size_t(i)], i);
}

// The watch reports every change of the queue level, in calls and payload bytes, with grew set for
// growth, on the thread that made the change.
void TestPIObject::watchSeesEveryLevelInOrderOnTheChangingThread()
{
    Source src;
    Sink sink;
    piConnectU(src.dataEvent, &sink, &Sink::onData, &sink);
    piConnectU(src.pingEvent, &sink, &Sink::onPing, &sink);
    struct Change {
        PIQueueLevel level;
        bool grew;
        std::thread::id thread;
    };
    std::vector<Change> changes;
    sink.setQueueWatch([&](PIQueueLevel level, bool grew) {
        changes.push_back({level, grew, std::this_thread::get_id()});
    });
    std::thread raiser([&] {
        src.dataEvent(1, PIByteArray(3));
        src.pingEvent();
        src.dataEvent(2, PIByteArray(5));
    });
    const std::thread::id raising = raiser.get_id();
    raiser.join();
    QCOMPARE(sink.queuedEventsLevel().calls, 3);
    QCOMPARE(sink.queuedEventsLevel().bytes, 8LL);
    sink.callQueuedEvents(10000);
    src.dataEvent(3, PIByteArray(7));
    sink.setQueueWatch(nullptr);
    src.pingEvent(); // unwatched
    // Raises give (1,3), (2,3) for the ping with no bytes, and (3,8). The drain then gives (2,5),
    // (1,5) and (0,0). The 7-byte raise gives (1,7); the unwatched ping adds no entry but makes
    // the level 2 calls and 7 bytes.
    const std::vector<std::tuple<int, long long, bool>> expected = {
        {1, 3, true}, {2, 3, true}, {3, 8, true}, {2, 5, false}, {1, 5, false}, {0, 0, false}, {1, 7, true}};
    QCOMPARE(changes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(changes[i].level.calls, std::get<0>(expected[i]));
        QCOMPARE(changes[i].level.bytes, std::get<1>(expected[i]));
        QCOMPARE(changes[i].grew, std::get<2>(expected[i]));
        // The first three changes came from raiser; the drain and later raise ran on the test
        // thread.
        QVERIFY(changes[i].thread == (i < 3 ? raising : std::this_thread::get_id()));
    }
    QCOMPARE(sink.queuedEventsLevel().calls, 2);
    QCOMPARE(sink.queuedEventsLevel().bytes, 7LL);
}

void TestPIObject::callableSubscriptionForwardsEvent()
{
    Source inner, outer;
    Sink sink;
    // Both subscriptions are direct, so one inner raise reaches sink through outer before
    // inner.pingEvent() returns.
    piConnectU(inner.pingEvent, &outer, [&outer] { outer.pingEvent(); });
    piConnectU(outer.pingEvent, &sink, &Sink::onPing);
    inner.pingEvent();
    QCOMPARE(sink.pings.load(), 1);
}

void TestPIObject::timerTicksOnItsOwnThread()
{
    PITimer timer;
    Sink sink;
    std::atomic<int> ticks{0};
    std::thread::id tickThread;
    // Each tick carries a delimiter of 1 and runs on a thread other than the test's.
    piConnectU(timer.tickEvent, &sink, [&](void*, int delimiter) {
        QCOMPARE(delimiter, 1);
        tickThread = std::this_thread::get_id();
        ++ticks;
    });
    PITimeMeasurer clock;
    timer.start(20);
    // Waits up to 5 s for five ticks of a 20 ms timer.
    while (ticks < 5 && clock.elapsed_s() < 5)
        piMSleep(5);
    timer.stop();
    const int atStop = ticks;
    QVERIFY(atStop >= 5);
    QVERIFY(tickThread != std::this_thread::get_id());
    // 60 ms is three periods, long enough for a tick to show if the timer were still running.
    piMSleep(60);
    QCOMPARE(ticks.load(), atStop); // no tick after stop() returned
    QVERIFY(!timer.isRunning());
}

void TestPIObject::threadRunsBeginRunEndAndStops()
{
    CountingThread t;
    QVERIFY(t.start(1));
    // A second start while the thread runs is refused.
    QVERIFY(!t.start(1));
    PITimeMeasurer clock;
    while (t.runs < 3 && clock.elapsed_s() < 5)
        piMSleep(1);
    // stop(true) returns only when the thread has finished, after exactly one begin and one end.
    t.stop(true);
    QVERIFY(!t.isRunning());
    QCOMPARE(t.begins.load(), 1);
    QCOMPARE(t.ends.load(), 1);
    QVERIFY(t.runs >= 3);
    QVERIFY(t.start());
    // stop() alone does not wait, so waitForFinish does; the restart made begin run a second time.
    t.stop();
    QVERIFY(t.waitForFinish(5000));
    QCOMPARE(t.begins.load(), 2);
}

QTEST_APPLESS_MAIN(TestPIObject)
#include "tst_piobject.moc"
