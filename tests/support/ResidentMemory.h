#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

// A size in KiB from the kernel's status of a process (this one unless pid is given); -1 when it cannot be
// read.
inline qint64 processStatusKiB(const char* field, qint64 pid = 0)
{
    QFile status(pid > 0 ? QString("/proc/%1/status").arg(pid) : QString("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The resident set now.
inline qint64 residentKiB(qint64 pid = 0)
{
    return processStatusKiB("VmRSS:", pid);
}

// The highest resident set of this process since the last resetPeakResident().
inline qint64 peakResidentKiB()
{
    return processStatusKiB("VmHWM:");
}

// Starts the peak anew from the present resident set.
inline bool resetPeakResident()
{
    QFile clear("/proc/self/clear_refs");
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}
