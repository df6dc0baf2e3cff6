#pragma once

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// The test server program (tolv_peer) run as a process of its own, so that only the panel's memory and
// time are counted; what it prints goes to a file, so that it never waits for a reader.
class PeerProgram {
public:
    PeerProgram(const QString& program, const QStringList& args)
    {
        process.setStandardOutputFile(dir.filePath("peer.log"));
        process.start(program, args);
    }
    PeerProgram(const PeerProgram&) = delete;
    ~PeerProgram()
    {
        process.terminate();
        if (!process.waitForFinished(20000))
            process.kill();
        process.waitForFinished(20000);
    }

    // Runs the event loop until the program listens; false when it did not within 20 s.
    bool waitUntilListening()
    {
        return QTest::qWaitFor(
            [&] {
                QFile log(dir.filePath("peer.log"));
                return log.open(QIODevice::ReadOnly) && log.readAll().contains("listening on");
            },
            20000);
    }

private:
    QTemporaryDir dir;
    QProcess process;
};
