#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the signals that ask the program to stop (SIGTERM from a service manager, SIGINT, SIGHUP) into
// the Qt signal received, delivered on the thread that created the object, so that they end the program
// the way the operator does. One instance at a time; the handlers found before it are back once it goes.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    // The signal received and not yet taken up by the object's thread, 0 for none; from any thread.
    static int pending();

signals:
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier* notifier = nullptr;
};
