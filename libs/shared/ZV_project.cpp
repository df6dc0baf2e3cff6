/*
 * Reads and writes server project files as a magic header followed by a chunk stream whose ids are
 * the ProjectChunk values. The same code keeps the script list and the main script consistent with
 * each other. Packet variables use their own chunk ids, and a write-time check makes sure each
 * value can be read back. PacketsList adds filtering and bulk edits over a plain list of packets.
 * blockConnectionModel turns a block's device-bound pins into a connection model.
 */
#include "ZV_project.h"

#include "BlockItem.h"
#include "ChunkStream.h"
#include "ConnectionEdit.h"
#include "ZV_base.h"

#include <QApplication>
#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QMessageBox>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace ZV_Designer {

namespace {

const char projectMagic[4] = {'O', 'X', 'P', 'F'};

// These numbers are stored in files, so each must keep its meaning. VersionChunk is 1, and the
// rest follow in order up to 7.
enum ProjectChunk : int { VersionChunk = 1, ScriptsChunk, UiChunk, DatChunk, VarChunk, CmChunk, MainScriptChunk };
// These ids are stored in each variable's bytes. fromByteArray skips an id it does not know and
// leaves that field at its default.
enum VariableChunk : int { NameChunk = 1, ValueChunk = 2, IndexChunk = 3, CommentChunk = 5 };

void showError(const QString& text)
{
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Server Project"), text);
}

QString cannotOpen(const QString& path)
{
    return QStringLiteral("Can`t open \"%1\"!").arg(path);
}

} // namespace

bool ServerProject::load(const QString& path, bool showErrors)
{
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (showErrors)
            showError(cannotOpen(path));
        return false;
    }
    QDataStream in(&file);
    char magic[sizeof projectMagic];
    if (in.readRawData(magic, int(sizeof magic)) != int(sizeof magic)
        || !std::equal(magic, magic + sizeof magic, projectMagic)) {
        if (showErrors)
            showError(QStringLiteral("This file is not Ombrix project!"));
        return false;
    }

    ChunkStream chunks(in);
    // Chunks go into a separate project, so a file rejected below leaves this one unchanged.
    // Version starts at 0, so a file without a version chunk fails the check.
    ServerProject read;
    read.version = 0;
    while (!chunks.atEnd()) {
        switch (chunks.read()) {
        case VersionChunk: chunks.get(read.version); break;
        case ScriptsChunk: chunks.get(read.scripts); break;
        case UiChunk: chunks.get(read.ui); break;
        case DatChunk: chunks.get(read.dat); break;
        case VarChunk: chunks.get(read.var); break;
        case CmChunk: chunks.get(read.cm); break;
        case MainScriptChunk: chunks.get(read.mainScript); break;
        // Unknown chunk ids are skipped, so files with extra chunks still load. A chunk missing
        // from the file leaves its field empty in the result.
        default: break;
        }
    }
    if (read.version <= 0) {
        if (showErrors)
            showError(QStringLiteral("File version doesn`t match!"));
        return false;
    }
    *this = read;
    return true;
}

bool ServerProject::save(const QString& path) const
{
    if (path.isEmpty())
        return false;
    // Written beside the old file and put in its place only when complete, so a failed write loses nothing;
    // in a folder where no file can be added, the file is rewritten in place.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        showError(cannotOpen(path));
        return false;
    }
    ChunkStream chunks;
    chunks.add(VersionChunk, version)
        .add(ScriptsChunk, scripts)
        .add(UiChunk, ui)
        .add(DatChunk, dat)
        .add(VarChunk, var)
        .add(CmChunk, cm)
        .add(MainScriptChunk, mainScript);
    QDataStream out(&file);
    out.writeRawData(projectMagic, int(sizeof projectMagic));
    out << chunks.data();
    // commit is reached only when the stream reports no error; it is the step that puts the new
    // file in place.
    return out.status() == QDataStream::Ok && file.commit();
}

void ServerProject::makeEmptyNames(const QString& base)
{
    // For base "/p/proj.x" the stem is "/p/proj", so an empty ui becomes "/p/proj.ui". Names
    // already set are kept.
    const QString stem = withoutSuffix(base);
    for (auto name : {std::make_pair(&ui, ".ui"), std::make_pair(&dat, ".dat"), std::make_pair(&var, ".var"),
                      std::make_pair(&cm, ".cm")}) {
        if (name.first->isEmpty())
            *name.first = stem + QLatin1String(name.second);
    }
}

bool ServerProject::addScriptFile(const QString& name)
{
    if (name.isEmpty() || scripts.contains(name))
        return false;
    scripts << name;
    // When no main script is set, the first listed script becomes main; for a list that was empty,
    // that is the name just added.
    if (mainScript.isEmpty())
        mainScript = scripts.first();
    return true;
}

void ServerProject::removeScriptFile(const QString& name)
{
    if (name.isEmpty() || !scripts.contains(name))
        return;
    scripts.removeAll(name);
    // Removing the main script hands the role to the first remaining script, or leaves main empty
    // when none remain.
    if (mainScript == name) {
        mainScript.clear();
        if (!scripts.isEmpty())
            mainScript = scripts.first();
    }
}

QStringList ServerProject::getAssFiles() const
{
    // The list is copied first, so appending does not change the project's scripts.
    return QStringList(scripts) << dat << var << cm;
}

QString ServerProject::mainScriptText(const QDir& dir) const
{
    if (mainScript.isEmpty())
        return QString();
    // A relative mainScript is resolved against dir; an absolute one is used as it is.
    QFile file(dir.absoluteFilePath(mainScript));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray content = file.readAll();
    // The bytes "print(1)\0xx" give "print(1)".
    const int zero = content.indexOf('\0');
    if (zero >= 0)
        content.truncate(zero);
    return QString::fromUtf8(content);
}

QByteArray PacketVariable::toByteArray() const
{
    // A value that the reader would refuse is not stored at all: it would vanish on the next load.
    QVariant readBack;
    // Writes the value alone into a chunk stream and reads it back, the same way fromByteArray
    // reads a value chunk.
    ChunkStream valueChunk(ChunkStream().add(ValueChunk, value).data());
    if (valueChunk.read() != ValueChunk || !valueChunk.get(readBack)) {
        qDebug() << "PacketVariable" << name << "cannot store a value of type" << value.typeName();
        return QByteArray();
    }
    // Index and comment are written even at their defaults; tag is never written.
    return ChunkStream()
        .add(NameChunk, name)
        .add(ValueChunk, value)
        .add(IndexChunk, index)
        .add(CommentChunk, comment)
        .data();
}

PacketVariable PacketVariable::fromByteArray(const QByteArray& bytes)
{
    PacketVariable variable;
    ChunkStream chunks(bytes);
    while (!chunks.atEnd()) {
        switch (chunks.read()) {
        case NameChunk: chunks.get(variable.name); break;
        case ValueChunk: chunks.get(variable.value); break;
        case IndexChunk: chunks.get(variable.index); break;
        case CommentChunk: chunks.get(variable.comment); break;
        default: break;
        }
    }
    return variable;
}

QStringList PacketsList::names() const
{
    QStringList list;
    for (const Packet& packet : *this)
        list << packet.name;
    return list;
}

PacketsList PacketsList::filter(PacketFlags flags) const
{
    PacketsList list;
    for (const Packet& packet : *this) {
        // A packet passes when any of its flags is among those asked for, so filter with no flags
        // gives an empty list.
        if (packet.flags & flags)
            list << packet;
    }
    return list;
}

void PacketsList::setPin(const QString& first, const QString& second)
{
    for (Packet& packet : *this) {
        packet.sourcePin = first;
        packet.targetPin = second;
    }
}

void PacketsList::clean()
{
    // remove_if moves the named packets to the front, keeping their order, and erase cuts off the
    // tail.
    erase(std::remove_if(begin(), end(), [](const Packet& packet) { return packet.name.isEmpty(); }), end());
}

QByteArray blockConnectionModel(const BlockItem* block)
{
    ConnectionEdit editor;
    editor.setName(QStringLiteral("conn"));
    // Pins with no "device" property, or an empty one, are left out. The pin's label names the
    // device entry, and the property's value gives the device.
    for (const BlockItemPin* pin : block->pins()) {
        const QString device = pin->property("device").toString();
        if (!device.isEmpty())
            editor.addDevice(pin->text(), device);
    }
    return editor.model();
}

} // namespace ZV_Designer
