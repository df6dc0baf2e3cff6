/*
 * Implements the performer's call queue and the object's side of subscriptions. Raised events push
 * calls with their byte sizes, callQueuedEvents() takes them one at a time and runs them outside
 * the queue's lock, and the watch sees each change of level. Destruction and disconnectAll()
 * switch off every tracked subscription and empty the queue.
 */
#include "PIObject.h"

#include <chrono>

void pi_detail::CallQueue::push(std::function<void()> run, long long size)
{
    std::lock_guard<std::mutex> guard(mutex);
    // A closed queue belongs to a destroyed performer, so a call raised afterwards is dropped
    // without changing the level.
    if (closed)
        return;
    calls.push_back({std::move(run), size});
    bytes += size;
    if (watch)
        watch(level(), true);
}

bool pi_detail::CallQueue::take(std::function<void()>& run)
{
    std::lock_guard<std::mutex> guard(mutex);
    if (calls.empty())
        return false;
    // Taken under the lock but run by the caller after the lock is released, so a handler may
    // raise events that queue onto this same queue.
    run = std::move(calls.front().run);
    bytes -= calls.front().bytes;
    calls.pop_front();
    if (watch)
        watch(level(), false);
    return true;
}

void pi_detail::CallQueue::clear()
{
    std::lock_guard<std::mutex> guard(mutex);
    calls.clear();
    bytes = 0;
    if (watch)
        watch(level(), false);
}

PIObject::~PIObject()
{
    disconnectAll();
    std::lock_guard<std::mutex> guard(queue->mutex);
    queue->closed = true;
    // Closed under the queue's lock because subscriptions sharing the queue can outlive this
    // object; a push after this point is dropped.
    queue->watch = nullptr;
    queue->calls.clear();
    queue->bytes = 0;
}

PIString PIObject::name() const
{
    std::lock_guard<std::mutex> guard(nameMutex);
    return objectName;
}

void PIObject::setName(const PIString& name)
{
    std::lock_guard<std::mutex> guard(nameMutex);
    objectName = name;
}

void PIObject::disconnectAll()
{
    std::vector<std::weak_ptr<pi_detail::Subscription>> mine;
    {
        std::lock_guard<std::mutex> guard(subscriptionsMutex);
        // Swapped out under the lock and switched off afterwards, since deactivate() blocks while
        // that subscription's handler runs.
        mine.swap(subscriptions);
    }
    for (auto& weak : mine)
        if (auto s = weak.lock())
            s->deactivate();
    queue->clear();
}

void PIObject::callQueuedEvents()
{
    // A handler may destroy this object: the queue then stays until the loop has seen it closed and empty.
    const std::shared_ptr<pi_detail::CallQueue> q = queue;
    std::function<void()> call;
    while (q->take(call))
        call();
}

int PIObject::callQueuedEvents(int budgetMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(budgetMs);
    const std::shared_ptr<pi_detail::CallQueue> q = queue;
    int waiting = 0;
    {
        std::lock_guard<std::mutex> guard(q->mutex);
        // Counted once at the start, so calls queued by the handlers run here wait for the next
        // turn: 3 waiting, each queuing one more, gives 3 runs and a return of 3.
        waiting = int(q->calls.size());
    }
    std::function<void()> call;
    for (int ran = 0; ran < waiting && q->take(call);) {
        call();
        ++ran;
        // Checked after each call, so at least one call runs even with a budget of 0.
        if (Clock::now() >= deadline)
            break;
    }
    std::lock_guard<std::mutex> guard(q->mutex);
    return int(q->calls.size());
}

int PIObject::queuedEventsCount() const
{
    std::lock_guard<std::mutex> guard(queue->mutex);
    return int(queue->calls.size());
}

PIQueueLevel PIObject::queuedEventsLevel() const
{
    std::lock_guard<std::mutex> guard(queue->mutex);
    return queue->level();
}

void PIObject::setQueueWatch(pi_detail::CallQueue::Watch watch)
{
    std::lock_guard<std::mutex> guard(queue->mutex);
    queue->watch = std::move(watch);
}

void PIObject::track(const std::shared_ptr<pi_detail::Subscription>& s)
{
    std::lock_guard<std::mutex> guard(subscriptionsMutex);
    // Forget subscriptions that ended elsewhere so a long-lived receiver does not collect them.
    subscriptions.erase(std::remove_if(subscriptions.begin(), subscriptions.end(),
                                       [](const auto& w) {
                                           auto s = w.lock();
                                           return !s || !s->active;
                                       }),
                        subscriptions.end());
    subscriptions.push_back(s);
}
