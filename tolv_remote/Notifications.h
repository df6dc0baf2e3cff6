#pragma once

#include <QObject>
#include <QString>

// The process-wide source of desktop notifications: it stamps each text with the time of arrival and
// hands it to the desktop layer.
class Notifications : public QObject {
    Q_OBJECT
public:
    // Created on first use, never destroyed.
    static Notifications* instance();

public slots:
    // Nothing to prepare on this desktop.
    void init();
    // Empty texts are dropped.
    void notify(QString s);

private:
    Notifications() = default;
};
