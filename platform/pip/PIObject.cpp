#include "PIObject.h"

PIObject::~PIObject()
{
    disconnectAll();
    std::lock_guard<std::mutex> guard(queue->mutex);
    queue->closed = true;
    queue->calls.clear();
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
    std::lock_guard<std::mutex> guard(queue->mutex);
    queue->calls.clear();
}

void PIObject::callQueuedEvents()
{
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> guard(queue->mutex);
            if (queue->calls.empty())
                return;
            call = std::move(queue->calls.front());
            queue->calls.pop_front();
        }
        call();
    }
}

int PIObject::queuedEventsCount() const
{
    std::lock_guard<std::mutex> guard(queue->mutex);
    return int(queue->calls.size());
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
