#pragma once

#include "PIConfig.h"

#include <QIODevice>
#include <QList>
#include <QString>

// The base layer's configuration file (PIConfig) with Qt texts: "name = value" lines, '#' comment lines,
// "[section]" prefixes. Leaves are kept in file order.
class QPIConfig {
public:
    struct Entry {
        QString name;
        QString value;
    };

    // Only reading is supported; a missing or unreadable file gives no leaves.
    explicit QPIConfig(const QString& path, QIODevice::OpenMode mode = QIODevice::ReadOnly);

    bool isOpen() const { return config.isOpen(); }
    const QList<Entry>& allLeaves() const { return leaves; }
    // The value of the first leaf with that full name, or fallback.
    QString getValue(const QString& name, const QString& fallback = QString()) const;

private:
    PIConfig config;
    QList<Entry> leaves;
};
