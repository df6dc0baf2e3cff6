#pragma once

#include "PIByteArray.h"
#include "PIDateTime.h"
#include "PIString.h"
#include "PIStringList.h"

#include <QMetaType>
#include <QObject>

#include <cstdint>

class PIIODevice;

// Holds the enumerations of the wire records for Qt's meta-object system; never instantiated.
class ZV_Server : public QObject {
    Q_OBJECT
public:
    enum OSType {
        OS_Unknown = 0,
        OS_Linux = 1,
        OS_Windows = 2,
        OS_QNX = 3,
        OS_FreeBSD = 4,
        OS_Android = 5,
        OS_MacOS = 6,
        OS_iOS = 7,
        OS_Blackberry = 8,
        OS__Last_ = 9
    };
    Q_ENUM(OSType)

    enum ClientRole {
        RoleNone = 0,
        RoleGui = 1,
        RoleMessages = 2,
        RoleDeviceForward = 3,
        RoleAdmin = 4,
        RoleGraphics = 5
    };
    Q_ENUM(ClientRole)

    enum LogEntryType { Info = 0, Success = 1, Warning = 2, Error = 3 };
    Q_ENUM(LogEntryType)

private:
    ZV_Server() = delete;
};

// The bare packet type that opens every packet; not a chunk stream.
struct PacketHeader {
    explicit PacketHeader(int t = 0) : type(t) {}
    int32_t type;
};

// Digests of the interface data held in the cache.
struct PacketHashes {
    PIByteArray uiHash;
    PIByteArray rccHash;
};

// What a peer says about itself when a connection opens.
struct PacketIdentification {
    int32_t syncVersion = 0;
    int32_t os = 0;
    int32_t role = 0;
    PIString osVersion;
    PIString arch;
    PIString hostName;
    PIString appVersion;
    PacketHashes hashes;

    // This program's identification; the caller fills the digests.
    static PacketIdentification makeLocal(int role, int syncVersion);
};

// A server as the panel knows it: discovery reply, server list entry, remembered last server.
struct PacketServerInfo : PacketIdentification {
    PIString address;
    PIString description;

    bool isValid() const { return os != ZV_Server::OS_Unknown; }
    PIByteArray toByteArray() const;
    // Default (invalid) when the array holds no record.
    static PacketServerInfo fromByteArray(PIByteArray data);
};
Q_DECLARE_METATYPE(PacketServerInfo)

// One message of the message connection.
struct PacketMessage {
    explicit PacketMessage(int type = -1, const PIString& text = PIString(), const PIDateTime& dateTime = PIDateTime())
        : type(type), text(text), dateTime(dateTime)
    {}
    bool isValid() const { return type >= 0; }

    int32_t type;
    PIString text;
    PIDateTime dateTime;
};

// A device as a text list and its full path.
struct ServerDevice {
    explicit ServerDevice(const PIIODevice* device = nullptr, const PIStringList& strings = PIStringList());

    PIStringList strings;
    PIString fullPath;
};

// Writers append one encoding. Readers consume one from the front and set the buffer's read status:
// ReadShort when too little was there (the record keeps its values), ReadCorrupt when the record was
// rejected (it becomes default-constructed).
PIByteArray& operator<<(PIByteArray& b, const PacketHeader& v);
PIByteArray& operator<<(PIByteArray& b, const PacketHashes& v);
PIByteArray& operator<<(PIByteArray& b, const PacketIdentification& v);
PIByteArray& operator<<(PIByteArray& b, const PacketServerInfo& v);
PIByteArray& operator<<(PIByteArray& b, const PacketMessage& v);
PIByteArray& operator<<(PIByteArray& b, const ServerDevice& v);
PIByteArray& operator>>(PIByteArray& b, PacketHeader& v);
PIByteArray& operator>>(PIByteArray& b, PacketHashes& v);
PIByteArray& operator>>(PIByteArray& b, PacketIdentification& v);
PIByteArray& operator>>(PIByteArray& b, PacketServerInfo& v);
PIByteArray& operator>>(PIByteArray& b, PacketMessage& v);
PIByteArray& operator>>(PIByteArray& b, ServerDevice& v);

int thisOS();
PIString thisArch();
// Decimal os followed directly by arch: (1, "x86_64") -> "1x86_64".
PIString hostType(int os, const PIString& arch);
PIString thisHostType();
int OSByName(PIString name);
