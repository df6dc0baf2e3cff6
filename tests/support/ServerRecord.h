#pragma once

// A control server as discovery reports it, for tests of the panel's windows and connections (a user links
// zv_channel itself).

#include "ZV_buildinfo.h"
#include "ZV_structs.h"

// A Linux server of the panel's version at address, with the description the operator picks it by.
inline PacketServerInfo serverRecord(const char* description, const char* address)
{
    PacketServerInfo s;
    s.os = ZV_Server::OS_Linux;
    s.appVersion = ZV_VERSION;
    s.description = description;
    s.address = address;
    return s;
}
