#pragma once

#include <QByteArray>
#include <QDir>
#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class BlockItem;

namespace ZV_Designer {

// A control-server project and its project file: magic "OXPF", then a chunk stream written as one byte
// array. load and save show their failures in message boxes, so they run on the GUI thread.
struct ServerProject {
    // Replaces every field from the file, or changes nothing and returns false; the boxes only with showErrors.
    bool load(const QString& path, bool showErrors);
    // Writes the whole file, or leaves an existing one as it was and returns false.
    bool save(const QString& path) const;
    // Sets each empty file name to the base path, without its suffix, plus ".ui", ".dat", ".var" or ".cm".
    void makeEmptyNames(const QString& base);
    // Adds a script not yet listed; the first script becomes the main one.
    bool addScriptFile(const QString& name);
    void removeScriptFile(const QString& name);
    // The scripts, then dat, var and cm, empty ones included.
    QStringList getAssFiles() const;
    // The main script's content up to its first zero byte; empty when there is none or it cannot be read.
    QString mainScriptText(const QDir& dir) const;

    qint32 version = 1;
    QStringList scripts;
    QString ui;
    QString dat;
    QString var;
    QString cm;
    QString mainScript;
};

enum PacketFlag : int { PacketCommand = 0x1, PacketAnswer = 0x2 };
Q_DECLARE_FLAGS(PacketFlags, PacketFlag)

// One variable of a packet. Its byte form is a chunk stream of name (1), value (2), index (3) and
// comment (5); tag is the host program's and is not stored.
struct PacketVariable {
    // Empty, with a debug line, for a value that fromByteArray() could not read back (an image, a pen, a
    // user type, lists nested too deep, ...).
    QByteArray toByteArray() const;
    // Missing or unreadable chunks keep their defaults. Values of plain data types, and lists, maps and
    // text lists of them, are read back.
    static PacketVariable fromByteArray(const QByteArray& bytes);

    QString name;
    QString comment;
    quint64 tag = 0;
    QVariant value;
    qint32 index = -1;
};

// A packet of a device, carried for a designer program; only the name, the pins and the flags mean
// anything to the library.
struct Packet {
    QString name;
    QString description;
    QString pattern;
    QString sourcePin;
    QString targetPin;
    QString script;
    QString comment;
    PacketFlags flags;
    QList<PacketVariable> variables;
};

class PacketsList : public QList<Packet> {
public:
    using QList<Packet>::QList;

    QStringList names() const;
    // Copies of the packets that have at least one of the flags, in order.
    PacketsList filter(PacketFlags flags) const;
    // Sets the source and target pin of every packet.
    void setPin(const QString& first, const QString& second);
    // Drops the packets without a name.
    void clean();
};

// The connection model of the block's pins that are bound to a device (their "device" property):
// each becomes a device named by the pin's label.
QByteArray blockConnectionModel(const BlockItem* block);

} // namespace ZV_Designer

Q_DECLARE_OPERATORS_FOR_FLAGS(ZV_Designer::PacketFlags)
