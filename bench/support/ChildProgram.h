#pragma once

#include "ResidentMemory.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

// A program a benchmark starts with a HOME (and XDG folders) of its own, whose output lines are read as they
// come, the benchmark's own events served meanwhile (a server of its own may run on its thread); ended when
// it goes.
class ChildProgram {
public:
    // In a fresh HOME unless one is given.
    ChildProgram(const QString& program, const QStringList& args, QProcess::ProcessChannel channel,
                 const QString& givenHome = QString(), const QProcessEnvironment& extra = QProcessEnvironment())
    {
        const QString homePath = givenHome.isEmpty() ? home.path() : givenHome;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", homePath);
        env.insert("XDG_CONFIG_HOME", homePath + "/config");
        env.insert("XDG_DATA_HOME", homePath + "/data");
        env.insert("XDG_CACHE_HOME", homePath + "/cache");
        env.insert(extra);
        process.setProcessEnvironment(env);
        process.setReadChannel(channel);
        clock.start();
        process.start(program, args);
    }
    ~ChildProgram()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Milliseconds from the launch to the first line after the last one read that holds the marker;
    // negative when it never came. Every line read before it goes to passed, when given.
    double waitForMarker(const char* marker, int timeoutMs, QList<QByteArray>* passed = nullptr)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            while (process.canReadLine()) {
                const QByteArray line = process.readLine();
                if (line.contains(marker))
                    return clock.nsecsElapsed() / 1e6;
                if (passed)
                    passed->append(line);
            }
            QEventLoop wait;
            QObject::connect(&process, &QProcess::readyRead, &wait, &QEventLoop::quit);
            QTimer::singleShot(100, &wait, &QEventLoop::quit);
            wait.exec();
        }
        return -1;
    }
    qint64 residentKiB() const { return ::residentKiB(process.processId()); }

private:
    QTemporaryDir home;
    QProcess process;
    QElapsedTimer clock;
};
