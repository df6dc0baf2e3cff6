#pragma once

#include "PIByteArray.h"
#include "PIString.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

class PIObject;

// What waits in a performer's queue: the calls, and the bytes of their byte-array arguments.
struct PIQueueLevel {
    int calls = 0;
    long long bytes = 0;
};

namespace pi_detail {

// The bytes a queued argument holds, for the queue's level.
inline long long payloadBytes(const PIByteArray& a)
{
    return a.size();
}
template <typename T>
long long payloadBytes(const T&)
{
    return 0;
}

// A performer's queue of calls. Its subscriptions share it, so a call raised while the performer goes
// finds it closed and is dropped.
struct CallQueue {
    struct Call {
        std::function<void()> run;
        long long bytes = 0;
    };
    using Watch = std::function<void(PIQueueLevel level, bool grew)>;

    std::mutex mutex;
    std::deque<Call> calls;
    long long bytes = 0; // the sum over calls
    bool closed = false;
    Watch watch; // told of every change of the level, under mutex

    void push(std::function<void()> run, long long size);
    // The next call, taken off the queue; false when none waits.
    bool take(std::function<void()>& run);
    void clear();
    PIQueueLevel level() const { return {int(calls.size()), bytes}; }
};

// One subscription. Its call lock is held while its handler runs and while it is switched off, so that
// ending a subscription waits for a call under way on another thread. Queuing takes only the queue's
// lock: raising an event never waits for a handler.
struct Subscription {
    std::recursive_mutex lock;
    std::atomic<bool> active{true};
    std::shared_ptr<CallQueue> queue; // the performer's; none: the handler runs on the raising thread
    virtual ~Subscription() = default;
    void deactivate()
    {
        active = false;
        std::lock_guard<std::recursive_mutex> guard(lock);
    }
};

} // namespace pi_detail

// Base of the objects that receive events. A subscription made with a performer does not call its
// handler on the raising thread: it queues the call, with copies of the arguments, on the performer,
// and the performer runs its queue with callQueuedEvents() on its own thread, in the order raised; the
// raising thread never waits for the performer.
// Destroying a receiver or performer ends its subscriptions. A derived class whose handlers may run on
// other threads calls disconnectAll() first thing in its destructor, before its members go.
class PIObject {
public:
    PIObject() = default;
    PIObject(const PIObject&) = delete;
    PIObject& operator=(const PIObject&) = delete;
    virtual ~PIObject();

    // The class and its parent as the object system names them; classes whose objects go into a
    // PICollection override both.
    virtual const char* className() const { return "PIObject"; }
    virtual const char* parentClassName() const { return ""; }
    uint32_t classNameID() const { return PIString(className()).hash(); }
    PIString name() const;
    void setName(const PIString& name);

    // Runs the queued calls one by one until none waits; a handler may call it again (through a nested
    // event loop) and the nested call simply goes on with the same queue.
    void callQueuedEvents();
    // Runs, in order, at most the calls that wait when it begins, and stops early once budgetMs have passed
    // (after at least one call), so that a performer on an event loop lets the loop turn between runs.
    // Returns the number of calls still waiting.
    int callQueuedEvents(int budgetMs);
    int queuedEventsCount() const;
    PIQueueLevel queuedEventsLevel() const;
    // Told of every change of the queue's level: after a call is queued, on the raising thread (grew is
    // true), and after calls are taken to run or dropped, on the thread that took them. It runs with the
    // queue locked, so it sees every change in order: it must be quick, and must neither raise events nor
    // touch this object's queue. An empty function ends it.
    void setQueueWatch(pi_detail::CallQueue::Watch watch);

    // Internal to the event machinery.
    const std::shared_ptr<pi_detail::CallQueue>& callQueue() const { return queue; }
    void track(const std::shared_ptr<pi_detail::Subscription>& s);

protected:
    void disconnectAll();

private:
    mutable std::mutex nameMutex;
    PIString objectName;
    const std::shared_ptr<pi_detail::CallQueue> queue = std::make_shared<pi_detail::CallQueue>();
    std::mutex subscriptionsMutex;
    std::vector<std::weak_ptr<pi_detail::Subscription>> subscriptions;
};

// A named event with typed arguments; raising it (operator()) calls every subscription.
template <typename... Args>
class PIEvent {
public:
    PIEvent() = default;
    PIEvent(const PIEvent&) = delete;
    PIEvent& operator=(const PIEvent&) = delete;

    void operator()(Args... args) const
    {
        for (const auto& s : snapshot()) {
            if (!s->active)
                continue;
            if (s->queue) {
                // The subscription may end before its call runs: the call checks it then.
                std::shared_ptr<Sub> queued = s;
                std::function<void()> call = [queued, args...]() {
                    std::lock_guard<std::recursive_mutex> guard(queued->lock);
                    if (queued->active)
                        queued->call(args...);
                };
                s->queue->push(std::move(call), (0LL + ... + pi_detail::payloadBytes(args)));
                continue;
            }
            std::lock_guard<std::recursive_mutex> guard(s->lock);
            if (s->active)
                s->call(args...);
        }
    }

    // receiver owns the subscription: it ends when receiver (or performer) is destroyed.
    template <typename F>
    void subscribe(PIObject* receiver, F&& handler, PIObject* performer)
    {
        auto s = std::make_shared<Sub>();
        s->call = std::forward<F>(handler);
        if (performer)
            s->queue = performer->callQueue();
        receiver->track(s);
        if (performer && performer != receiver)
            performer->track(s);
        std::lock_guard<std::mutex> guard(mutex);
        prune();
        subs.push_back(std::move(s));
    }

    int subscriptionCount() const
    {
        std::lock_guard<std::mutex> guard(mutex);
        int n = 0;
        for (const auto& s : subs)
            n += s->active ? 1 : 0;
        return n;
    }

private:
    struct Sub : pi_detail::Subscription {
        std::function<void(const std::decay_t<Args>&...)> call;
    };

    std::vector<std::shared_ptr<Sub>> snapshot() const
    {
        std::lock_guard<std::mutex> guard(mutex);
        return subs;
    }
    void prune()
    {
        subs.erase(std::remove_if(subs.begin(), subs.end(), [](const auto& s) { return !s->active; }), subs.end());
    }

    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Sub>> subs;
};

// Subscribes a member handler. Without a performer it runs on the raising thread.
template <typename... Args, typename R, typename... H>
void piConnectU(PIEvent<Args...>& event, R* receiver, void (R::*handler)(H...), PIObject* performer = nullptr)
{
    static_assert(std::is_base_of<PIObject, R>::value, "the receiver of an event is a PIObject");
    event.subscribe(
        receiver, [receiver, handler](const std::decay_t<Args>&... a) { (receiver->*handler)(a...); }, performer);
}

// Subscribes a callable whose lifetime is bound to owner, for instance one that raises another event.
template <typename... Args, typename F, typename = std::enable_if_t<!std::is_member_function_pointer<F>::value>>
void piConnectU(PIEvent<Args...>& event, PIObject* owner, F&& handler, PIObject* performer = nullptr)
{
    event.subscribe(owner, std::forward<F>(handler), performer);
}
