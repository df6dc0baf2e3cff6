/*
 * Loads a commands database into memory. setDatabase replaces Qt's default SQLite connection and
 * calls read, which clears and refills the devices, each device's packets keyed by device name,
 * and the variables of the .var file beside the database. openFromArgs and openFromCmdFile only
 * find a path for setDatabase, and both do nothing once db is open, so the first source that opens
 * a database wins.
 */
#include "ZV_commands.h"

#include "QPIConfig.h"
#include "ZV_base.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

ZVCommands::ZVCommands(const QString& path)
{
    setDatabase(path);
}

void ZVCommands::setDatabase(const QString& path)
{
    // An empty or missing path returns before the old connection is touched, so a database already
    // open stays open and its tables stay filled.
    if (path.isEmpty() || !QFile::exists(path))
        return;
    // Let go of the old default connection first, so that replacing it leaves no stale handle behind.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    db = QSqlDatabase::addDatabase("QSQLITE");
    db.setDatabaseName(path);
    db.open();
    read();
}

void ZVCommands::openFromArgs(const QString& prefix)
{
    if (db.isOpen())
        return;
    for (const QString& arg : QCoreApplication::arguments()) {
        if (arg.startsWith(prefix)) {
            // The path is the rest of the argument: prefix "--db=" and argument "--db=/x/c.db"
            // give "/x/c.db". Only the first matching argument is tried, even when its file is
            // missing.
            setDatabase(arg.mid(prefix.size()));
            return;
        }
    }
}

void ZVCommands::openFromCmdFile(const QString& path)
{
    if (db.isOpen())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray content = file.readAll();
    const int zero = content.indexOf('\0');
    if (zero >= 0)
        content.truncate(zero);
    const QString target = QString::fromUtf8(content);
    if (!target.isEmpty())
        setDatabase(target);
}

void ZVCommands::read()
{
    devices.clear();
    packets.clear();
    variables.clear();

    QSqlQuery objects("SELECT p.object_id AS id, p.value AS name, d.name AS devname, d.vname AS vendor, "
                      "d.gname AS group_, d.desc AS description FROM devices AS d,properties AS p "
                      "WHERE d.id=p.device_id AND p.name='name'");
    while (objects.next()) {
        DeviceInfo device;
        device.id = objects.value("id").toInt();
        device.name = objects.value("name").toString();
        if (device.name.isEmpty())
            continue;
        device.devname = objects.value("devname").toString();
        device.vendor = objects.value("vendor").toString();
        device.group = objects.value("group_").toString();
        device.description = objects.value("description").toString();
        devices << device;

        // The id comes from the database as an integer, so the text put into the query is a number.
        QSqlQuery rows(
            QString("SELECT id,name,args_count,flags,command,desc FROM packets WHERE object_id=%1").arg(device.id));
        // packets[] creates an empty list for a device without packets. Two objects with the same
        // name share one list, and their packets are appended together.
        QList<PacketInfo>& list = packets[device.name];
        while (rows.next()) {
            PacketInfo packet;
            packet.id = rows.value("id").toInt();
            packet.flags = rows.value("flags").toInt();
            packet.name = rows.value("name").toString();
            packet.command = rows.value("command").toString();
            packet.desc = rows.value("desc").toString();
            list << packet;
        }
    }

    const QFileInfo dbFile(db.databaseName());
    if (db.databaseName().isEmpty() || !dbFile.exists())
        return;
    // For /data/cmds.db this is /data/cmds.var. baseName stops at the first dot, so /data/a.b.db
    // also gives /data/a.var.
    const QString varPath = dbFile.absolutePath() + '/' + dbFile.baseName() + ".var";
    qDebug() << varPath;
    if (!QFile::exists(varPath))
        return;
    const QPIConfig config(varPath, QIODevice::ReadOnly);
    for (const QPIConfig::Entry& leaf : config.allLeaves())
        variables << VariableInfo{leaf.name, splitVar(leaf.value).second};
}

void ZVCommands::closeDatabase()
{
    db.close();
}
