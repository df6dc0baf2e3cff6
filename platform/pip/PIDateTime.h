#pragma once

#include <QDateTime>

#include <cstdint>

// Calendar date and time as seven fields, in the order they travel on the wire.
struct PIDateTime {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;
    int32_t milliseconds = 0;

    static PIDateTime current() { return fromQDateTime(QDateTime::currentDateTime()); }
    static PIDateTime fromQDateTime(const QDateTime& dt);
    QDateTime toQDateTime() const;

    friend bool operator==(const PIDateTime& a, const PIDateTime& b);
    friend bool operator!=(const PIDateTime& a, const PIDateTime& b) { return !(a == b); }
};
