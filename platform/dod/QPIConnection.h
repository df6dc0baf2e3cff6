#pragma once

#include <QObject>
#include <QString>

// A named connection object for programs built on the add-on layer; for now it carries only its name.
class QPIConnection : public QObject {
    Q_OBJECT

public:
    explicit QPIConnection(const QString& name = QString(), QObject* parent = nullptr);

    QString name() const { return m_name; }

private:
    QString m_name;
};
