#pragma once

#include <QFont>
#include <QObject>
#include <QString>

// What a server's QML sees as Qt.application: the panel's names and state, to read only. The names decide
// where the panel keeps its settings, session and cache, and no form may change them.
class FormApplicationInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString displayName READ displayName CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString organization READ organization CONSTANT)
    Q_PROPERTY(QString domain READ domain CONSTANT)
    Q_PROPERTY(Qt::LayoutDirection layoutDirection READ layoutDirection CONSTANT)
    Q_PROPERTY(Qt::ApplicationState state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool active READ isActive NOTIFY stateChanged)
    Q_PROPERTY(QFont font READ font CONSTANT)
    Q_PROPERTY(bool supportsMultipleWindows READ supportsMultipleWindows CONSTANT)
public:
    explicit FormApplicationInfo(QObject* parent = nullptr);

    QString name() const;
    QString displayName() const;
    QString version() const;
    QString organization() const;
    QString domain() const;
    Qt::LayoutDirection layoutDirection() const;
    Qt::ApplicationState state() const;
    bool isActive() const;
    QFont font() const;
    bool supportsMultipleWindows() const { return false; }

signals:
    void stateChanged();
};
