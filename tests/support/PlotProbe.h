#pragma once

#include <QAbstractEventDispatcher>
#include <QObject>

// Whether a plot's loading spinner turns: it runs on the only timer the plot registers on itself.
inline bool spinnerTimerRuns(QObject& plot)
{
    return !QAbstractEventDispatcher::instance()->registeredTimers(&plot).isEmpty();
}
