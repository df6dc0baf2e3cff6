#pragma once

// Waits for a child program to write a text, keeping what it wrote for the test to look at afterwards.

#include <QByteArray>
#include <QProcess>
#include <QTest>

// True once what the process has written on its read channel holds text, false after timeoutMs; output
// gathers everything read, so that a test can show it or look further.
inline bool waitForOutput(QProcess& process, const QByteArray& text, int timeoutMs, QByteArray& output)
{
    return QTest::qWaitFor(
        [&] {
            process.waitForReadyRead(100);
            output += process.readAll();
            return output.contains(text);
        },
        timeoutMs);
}
