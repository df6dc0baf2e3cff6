#include "PIObject.h"

PIObject::~PIObject()
{
    disconnectAll();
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
        mine.swap(subscriptions);
    }
    for (auto& weak : mine)
        if (auto s = weak.lock())
            s->deactivate();
    std::lock_guard<std::mutex> guard(queueMutex);
    queue.clear();
}

void PIObject::callQueuedEvents()
{
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> guard(queueMutex);
            if (queue.empty())
                return;
            call = std::move(queue.front());
            queue.pop_front();
        }
        call();
    }
}

int PIObject::queuedEventsCount() const
{
    std::lock_guard<std::mutex> guard(queueMutex);
    return int(queue.size());
}

void PIObject::enqueue(std::function<void()> call)
{
    std::lock_guard<std::mutex> guard(queueMutex);
    queue.push_back(std::move(call));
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
