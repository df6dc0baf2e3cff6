#include "ZV_channel_bridge.h"

#include "ZV_base.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimerEvent>

#include <algorithm>
#include <vector>

namespace {

QEvent::Type wakeEvent()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// Every bridge alive; they all live on the Qt thread.
std::vector<ZVChannelBridge*>& bridges()
{
    static std::vector<ZVChannelBridge*> all;
    return all;
}

} // namespace

ZVChannelBridge::ZVChannelBridge(bool sendOnly, const QObject* owner) : owner(owner), link(sendOnly)
{
    link.setID(generateID());
    bridges().push_back(this);
    setQueueWatch([this](PIQueueLevel level, bool grew) { levelChanged(level, grew); });
    link.setReadByOwner(true);
    if (link.ownerReadDescriptor() >= 0) {
        readable = new QSocketNotifier(link.ownerReadDescriptor(), QSocketNotifier::Read, this);
        connect(readable, &QSocketNotifier::activated, this, &ZVChannelBridge::readConnection);
    }
    timerId = startTimer(pumpPeriodMs, Qt::CoarseTimer);
}

ZVChannelBridge::~ZVChannelBridge()
{
    // No wake is posted and no call queued here once the channel's threads find the queue unwatched and
    // the subscriptions ended.
    setQueueWatch(nullptr);
    disconnectAll();
    delete readable; // before the channel closes what it watches
    auto& all = bridges();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void ZVChannelBridge::stopPumping()
{
    stopped = true;
    if (timerId)
        killTimer(timerId);
    timerId = 0;
}

void ZVChannelBridge::setHeld(bool held)
{
    if (this->held == held)
        return;
    this->held = held;
    if (!held)
        wake();
}

bool ZVChannelBridge::event(QEvent* e)
{
    if (e->type() != wakeEvent())
        return QObject::event(e);
    wakePosted = false;
    pump();
    return true;
}

void ZVChannelBridge::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == timerId)
        pump();
    else
        QObject::timerEvent(e);
}

void ZVChannelBridge::readConnection()
{
    // What is read is queued for the pump, which runs it here and now: no wake is posted for it meanwhile.
    const bool wakeWaiting = wakePosted.exchange(true);
    link.readForOwner(readBudgetBytes);
    const QPointer<ZVChannelBridge> self(this);
    pump();
    // A handler may have ended the owner and its bridges.
    if (!self || wakeWaiting)
        return;
    wakePosted = false;
    // What another thread queued while the wake was held back, or what the budget left.
    if (queuedEventsCount() > 0)
        wake();
}

void ZVChannelBridge::pump()
{
    if (stopped || held || queuedEventsCount() == 0)
        return;
    if (ownerPumping()) {
        heldBack = true;
        return;
    }
    const QPointer<ZVChannelBridge> self(this);
    pumping = true;
    const int left = callQueuedEvents(pumpBudgetMs);
    // A handler may have ended the owner and its bridges.
    if (!self)
        return;
    pumping = false;
    if (left > 0)
        wake();
    for (ZVChannelBridge* b : bridges())
        if (b->owner == owner && b->heldBack) {
            b->heldBack = false;
            b->wake();
        }
}

void ZVChannelBridge::wake()
{
    // One pump waiting in the event queue is enough: a second would run in the same turn of the loop. It goes
    // ahead of repaints already waiting there, so a packet is not held up behind a plot being drawn.
    if (!wakePosted.exchange(true))
        QCoreApplication::postEvent(this, new QEvent(wakeEvent()), Qt::HighEventPriority);
}

void ZVChannelBridge::levelChanged(PIQueueLevel level, bool grew)
{
    if (!grew) {
        if (receivePaused && level.calls <= resumeLevel.calls && level.bytes <= resumeLevel.bytes) {
            receivePaused = false;
            link.setReceivePaused(false);
        }
        return;
    }
    if (level.calls == 1)
        wake();
    if (level.calls > peakCalls)
        peakCalls = level.calls;
    if (level.bytes > peakBytes)
        peakBytes = level.bytes;
    if (!receivePaused && (level.calls >= pauseLevel.calls || level.bytes >= pauseLevel.bytes)) {
        receivePaused = true;
        link.setReceivePaused(true);
    }
}

bool ZVChannelBridge::ownerPumping() const
{
    const auto& all = bridges();
    return std::any_of(all.begin(), all.end(),
                       [this](const ZVChannelBridge* b) { return b->owner == owner && b->pumping; });
}
