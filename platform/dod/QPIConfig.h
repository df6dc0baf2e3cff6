#pragma once

#include <QIODevice>
#include <QList>
#include <QString>

// Configuration file of "name = value" lines: '#' starts a comment line, "[section]" prefixes the
// names that follow with "section.", values are trimmed. Leaves are kept in file order.
class QPIConfig {
public:
    struct Entry {
        QString name;
        QString value;
    };

    // Only reading is supported; a missing or unreadable file gives no leaves.
    explicit QPIConfig(const QString& path, QIODevice::OpenMode mode = QIODevice::ReadOnly);

    bool isOpen() const { return opened; }
    const QList<Entry>& allLeaves() const { return leaves; }
    // The value of the first leaf with that full name, or fallback.
    QString getValue(const QString& name, const QString& fallback = QString()) const;

private:
    QList<Entry> leaves;
    bool opened = false;
};
