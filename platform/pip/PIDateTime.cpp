/*
 * Converts between the seven-field date-time and QDateTime field by field, carrying no time zone,
 * and compares two values field by field.
 */
#include "PIDateTime.h"

PIDateTime PIDateTime::fromQDateTime(const QDateTime& dt)
{
    PIDateTime r;
    const QDate d = dt.date();
    const QTime t = dt.time();
    r.year = d.year();
    r.month = d.month();
    r.day = d.day();
    r.hours = t.hour();
    r.minutes = t.minute();
    r.seconds = t.second();
    r.milliseconds = t.msec();
    return r;
}

QDateTime PIDateTime::toQDateTime() const
{
    // Fields outside Qt's valid ranges produce an invalid QDate or QTime.
    return QDateTime(QDate(year, month, day), QTime(hours, minutes, seconds, milliseconds));
}

bool operator==(const PIDateTime& a, const PIDateTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hours == b.hours && a.minutes == b.minutes
        && a.seconds == b.seconds && a.milliseconds == b.milliseconds;
}
