#pragma once

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>

// Read-only view of a commands database (device objects and their packets) and the variables file
// beside it. Success shows in db's open state and in the tables.
class ZVCommands {
public:
    struct DeviceInfo {
        int id = 0;
        QString name;
        QString devname;
        QString vendor;
        QString group;
        QString description;
    };
    struct PacketInfo {
        int id = 0;
        int flags = 0;
        QString name;
        QString command;
        QString desc;
    };
    struct VariableInfo {
        QString name;
        QString duration;
    };

    explicit ZVCommands(const QString& path = QString());

    // Opens an existing file as Qt's default SQLite connection and reads it; nothing for a missing one.
    void setDatabase(const QString& path);
    // While closed: the path from the first application argument that starts with prefix.
    void openFromArgs(const QString& prefix);
    // While closed: the path from the file's content, up to its first zero byte, untrimmed.
    void openFromCmdFile(const QString& path);
    void read();
    void closeDatabase();

    QList<DeviceInfo> devices;
    QList<VariableInfo> variables;
    QMap<QString, QList<PacketInfo>> packets;
    QSqlDatabase db;
};

namespace ZVK {
// The library's one commands database; closed and empty unless a program opens it.
extern ZVCommands commandsDB;
} // namespace ZVK
