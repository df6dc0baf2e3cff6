/*
 * Builds the single host description on the first instance() call, then returns that same object.
 */
#include "PISystemInfo.h"

#include <QSysInfo>

const PISystemInfo* PISystemInfo::instance()
{
    static const PISystemInfo info;
    return &info;
}

PISystemInfo::PISystemInfo() : osVersion(QSysInfo::kernelVersion()), hostName(QSysInfo::machineHostName())
{}
