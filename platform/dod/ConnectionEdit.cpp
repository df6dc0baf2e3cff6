/*
 * Collects a connection's name and devices in order and serializes them as nested chunk streams.
 */
#include "ConnectionEdit.h"

#include "ChunkStream.h"

ConnectionEdit::ConnectionEdit(QObject* parent) : QObject(parent)
{}

void ConnectionEdit::addDevice(const QString& name, const QString& path)
{
    m_devices.append({name, path});
}

QByteArray ConnectionEdit::model() const
{
    ChunkStream model;
    model.add(1, m_name);
    for (const Device& device : m_devices)
        model.addContent(2, ChunkStream().add(1, device.name).add(2, device.path).data());
    return model.data();
}
