#pragma once

// An X server of the test's own (Xvfb), for what the offscreen test screen does not have: drags with the
// desktop, drawing with OpenGL (Mesa draws there). The test program runs one of its rows again under it, as
// a child, and reads from QtTest's output how the row went. Started at first use, ended with the object.

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTest>

class XServer {
public:
    XServer() = default;
    ~XServer()
    {
        if (server.state() == QProcess::NotRunning)
            return;
        server.terminate();
        server.waitForFinished(5000);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Runs this program's test function and data row ("function:row", as QtTest takes them) under the X
    // server with the environment's changes; true when the row ran and passed. output gets all it wrote.
    bool runRow(const QString& functionAndRow, const QProcessEnvironment& changes, QByteArray& output)
    {
        if (display.isEmpty() && !start(output))
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", QString::fromLatin1(display));
        // Under the address sanitizer: the libraries of a display (D-Bus, the OpenGL driver, unloaded before
        // a leak could be named) keep memory to the exit. The program's own code is checked for leaks in
        // its runs on the offscreen screen.
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        for (const QString& name : changes.keys())
            environment.insert(name, changes.value(name));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {functionAndRow});
        const bool ended = child.waitForFinished(120000);
        output = child.readAll();
        return ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
            && output.contains("PASS   : ") && !output.contains("FAIL!  : ") && !output.contains("SKIP   : ");
    }

private:
    bool start(QByteArray& output)
    {
        server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
        if (!server.waitForStarted(10000)) {
            output = "Xvfb did not start";
            return false;
        }
        // The server writes its display number once it takes clients.
        QByteArray number;
        const bool given = QTest::qWaitFor(
            [&] {
                server.waitForReadyRead(100);
                number += server.readAll();
                return number.contains('\n');
            },
            20000);
        if (!given) {
            output = "Xvfb gave no display";
            return false;
        }
        display = ":" + number.trimmed();
        return true;
    }

    QProcess server;
    QByteArray display;
};
