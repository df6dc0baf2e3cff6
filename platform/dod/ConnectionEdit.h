#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>

// Editor of one connection set-up: its name and the devices it joins, each a name and a device path.
// model() is the set-up's stored form: a chunk stream with the name as chunk 1 and one chunk 2 per device,
// itself a chunk stream of the device's name (1) and path (2).
class ConnectionEdit : public QObject {
    Q_OBJECT

public:
    explicit ConnectionEdit(QObject* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    void addDevice(const QString& name, const QString& path);
    QByteArray model() const;

private:
    struct Device {
        QString name;
        QString path;
    };

    QString m_name;
    QVector<Device> m_devices;
};
