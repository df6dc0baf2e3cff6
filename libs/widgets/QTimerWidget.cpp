/*
 * Implements the invisible form timer. start and startOnce both go through startTicking, which
 * drops any running Qt timer, bumps the start counter and asks Qt for a coarse timer. timerEvent
 * turns each expiry into tick and tickID unless the timer is muted, and ends a one-shot run. The
 * ID slots compare their first argument with setID and, on a match, forward to the plain slot of
 * the same name.
 */
#include "QTimerWidget.h"

#include <QShowEvent>
#include <QTimerEvent>

QTimerWidget::QTimerWidget(QWidget* parent) : QWidget(parent)
{}

QSize QTimerWidget::sizeHint() const
{
    return QSize(32, 32);
}

void QTimerWidget::enable()
{
    ticking = true;
}

void QTimerWidget::disable()
{
    ticking = false;
}

void QTimerWidget::setEnabled(bool on)
{
    ticking = on;
}

void QTimerWidget::setDisabled(bool off)
{
    ticking = !off;
}

void QTimerWidget::setEmitID(int id)
{
    m_emitID = id;
}

void QTimerWidget::setSetID(int id)
{
    m_setID = id;
}

void QTimerWidget::setInterval(int msecs)
{
    m_interval = msecs;
}

void QTimerWidget::startTicking(bool once)
{
    // Dropping the old timer first means a restart never leaves two timers feeding timerEvent.
    stop();
    ++starts;
    this->once = once;
    // Qt refuses a negative interval (and answers 0): then nothing runs.
    const int id = startTimer(m_interval, Qt::CoarseTimer);
    // -1 is the "not running" mark that stop, isActive and timerEvent test.
    timer = id > 0 ? id : -1;
}

void QTimerWidget::start()
{
    startTicking(false);
}

void QTimerWidget::startOnce()
{
    startTicking(true);
}

void QTimerWidget::stop()
{
    if (timer == -1)
        return;
    killTimer(timer);
    timer = -1;
}

void QTimerWidget::enableID(int set_id)
{
    if (set_id == m_setID)
        enable();
}

void QTimerWidget::disableID(int set_id)
{
    if (set_id == m_setID)
        disable();
}

void QTimerWidget::setEnabledID(int set_id, bool on)
{
    if (set_id == m_setID)
        setEnabled(on);
}

void QTimerWidget::setDisabledID(int set_id, bool off)
{
    if (set_id == m_setID)
        setDisabled(off);
}

void QTimerWidget::setIntervalID(int set_id, int msecs)
{
    if (set_id == m_setID)
        setInterval(msecs);
}

void QTimerWidget::startID(int set_id)
{
    if (set_id == m_setID)
        start();
}

void QTimerWidget::startOnceID(int set_id)
{
    if (set_id == m_setID)
        startOnce();
}

void QTimerWidget::stopID(int set_id)
{
    if (set_id == m_setID)
        stop();
}

void QTimerWidget::timerEvent(QTimerEvent* e)
{
    // Timers this widget did not start through startTicking go to the base class.
    if (timer == -1 || e->timerId() != timer) {
        QWidget::timerEvent(e);
        return;
    }
    // Snapshot of the start counter taken before the signals, so a restart from a connected slot
    // shows up as a changed count.
    const unsigned fired = starts;
    if (ticking) {
        emit tick();
        emit tickID(m_emitID);
    }
    // A slot on the tick may have started the timer again: only the one-shot that fired ends here.
    if (once && starts == fired)
        stop();
}

void QTimerWidget::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
}

// A form never shows the timer.
void QTimerWidget::showEvent(QShowEvent* e)
{
    e->ignore();
    hide();
}
