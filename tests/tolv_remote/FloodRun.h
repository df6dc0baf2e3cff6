#pragma once

// A sustained flood from the test server program at the real controller and window, and what the panel
// showed of it. The server runs as a program of its own, so that only the panel's memory is counted.

#include "PeerProgram.h"
#include "ResidentMemory.h"
#include "SessionFixture.h"
#include "ZVKGraphic.h"
#include "ZVKUiLoader.h"
#include "ZV_server_list.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>

enum class Flood {
    PlotBatches, // batches of 200 points at 15,000 points a second on the graphics connection
    RestoreOrders, // thirty restore orders of the form a second
    DiffsUnderABox, // 8 KB diffs, 2,000 a second, while a box opened by a handler waits for the operator
    // 3,000 discovery answers of 4 KB within 1.4 s, each from a server of its own, beside the test server's
    // own answers; with the switch "Autoconnect to visible server" on, every answer asks for a connection,
    // which fails at once: the test server takes none on the session port.
    DiscoveryAnswers,
    DiscoveryAnswersAutoConnect
};
Q_DECLARE_METATYPE(Flood)

struct FloodRun {
    static constexpr int pointsPerVariable = 20000;
    static constexpr int restoreOrders = 60;
    static constexpr int diffs = 6000;
    static constexpr int diffTextSize = 4000;
    // How long the box opened from a handler waits for the operator.
    static constexpr int boxMs = 4000;
    static constexpr int tickMs = 100;
    static constexpr int discoveryAnswers = 3000;
    static constexpr int answerBytes = 4096;
    static constexpr int answerSpreadMs = 1400;

    // Every packet of the flood was applied, in order; otherwise what was wrong.
    bool complete = false;
    QString failure;
    // From the form first shown until the flood was applied, the longest a 100 ms timer of the panel went
    // without firing; and the highest resident size above the one before the panel connected.
    qint64 longestGapMs = 0;
    qint64 residentGrowthKiB = 0;
    // The highest level of the flooded connection's queue.
    PIQueueLevel peak;
    // Nothing of the controller ran while the box waited (DiffsUnderABox only).
    bool heldBackUnderTheBox = true;
    // The discovery floods: the size of the settings file once the list the flood left was stored.
    qint64 settingsBytes = 0;

    static QStringList peerArgs(Flood flood)
    {
        switch (flood) {
        case Flood::PlotBatches:
            return {"--plots",       "--points", QString::number(pointsPerVariable), "--batch", "200",
                    "--points-rate", "15000"};
        case Flood::RestoreOrders:
            return {"--flood-restores", QString::number(restoreOrders), "--flood-restore-rate", "30"};
        case Flood::DiffsUnderABox:
            return {"--flood-diffs", QString::number(diffs), "--flood-diff-rate",
                    "2000",          "--flood-diff-size",    QString::number(diffTextSize)};
        case Flood::DiscoveryAnswers:
        case Flood::DiscoveryAnswersAutoConnect: {
            QStringList args{"--flood-answers",     QString::number(discoveryAnswers),
                             "--flood-answer-size", QString::number(answerBytes),
                             "--flood-answer-ms",   QString::number(answerSpreadMs)};
            if (flood == Flood::DiscoveryAnswersAutoConnect)
                args << "--port" << QString::number(ZVWire::sessionPort + 1);
            return args;
        }
        }
        return {};
    }

    // What a discovery flood leaves listed: the test server, which goes on answering, and the servers of
    // the flood heard last.
    static QStringList floodSurvivors()
    {
        QStringList addresses{"127.0.0.1"};
        for (int n = discoveryAnswers - (maxListedServers - 1); n < discoveryAnswers; ++n)
            addresses << ControlPeer::floodAddress(n).toQString();
        addresses.sort();
        return addresses;
    }

    static QStringList addresses(const QList<PacketServerInfo>& servers)
    {
        QStringList all;
        for (const PacketServerInfo& server : servers)
            all << server.address.toQString();
        return all;
    }

    // The x values of a curve are 0, 1, ... count - 1, in that order.
    static bool wholeAndInOrder(const QVector<QPointF>& curve, int count)
    {
        if (curve.size() != count)
            return false;
        for (int i = 0; i < count; ++i)
            if (curve[i].x() != i)
                return false;
        return true;
    }

    // Starts the server program, connects a fresh panel to it and waits, running the event loop, until the
    // flood has been applied (at most two minutes).
    static FloodRun of(Flood flood, const char* peerProgram)
    {
        FloodRun run;
        PeerProgram peer(peerProgram, peerArgs(flood));
        if (!peer.waitUntilListening()) {
            run.failure = "the server program did not start";
            return run;
        }
        if (flood == Flood::DiscoveryAnswers || flood == Flood::DiscoveryAnswersAutoConnect)
            return run.discovered(flood == Flood::DiscoveryAnswersAutoConnect);
        Panel panel;
        panel.window.resize(800, 480);
        panel.window.show();
        QSignalSpy formsLoaded(&panel.window, &ZVMainWindow::formLoaded);
        QList<int> sequence;
        QObject::connect(&panel.window, &ZVMainWindow::formLoaded, [&] {
            if (auto* edit = panel.window.findChild<QLineEdit*>(PeerServer::floodTarget))
                QObject::connect(edit, &QLineEdit::textChanged,
                                 [&](const QString& text) { sequence << PeerServer::floodSequence(text); });
        });
        if (flood == Flood::DiffsUnderABox) {
            // A box that waits for the operator inside a handler, while the form and the flood come in
            // behind it.
            QObject::connect(&panel.client, &RemoteClient::statusChanged, [&](const QString& status) {
                if (status != "Get RCC ok, wait")
                    return;
                QMessageBox box(QMessageBox::Information, "flood", "waiting", QMessageBox::Ok);
                QTimer::singleShot(boxMs, &box, [&] {
                    run.heldBackUnderTheBox = formsLoaded.isEmpty();
                    box.accept();
                });
                box.exec();
            });
        }

        // Building the form is one step that takes what it takes: the timer starts when it is shown.
        QElapsedTimer sinceTick;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { run.longestGapMs = qMax(run.longestGapMs, sinceTick.restart()); });
        QObject::connect(&panel.window, &ZVMainWindow::formLoaded, [&] {
            if (!ticker.isActive()) {
                sinceTick.start();
                ticker.start(tickMs);
            }
        });
        const qint64 startKiB = residentKiB();
        resetPeakResident();
        panel.client.connectRequest("127.0.0.1", true);
        const ZVChannelBridge& bridge =
            flood == Flood::PlotBatches ? panel.client.graphicsBridge() : panel.client.interfaceBridge();
        const int waitMs = 120000;
        switch (flood) {
        case Flood::PlotBatches: {
            auto curves = [&] {
                QList<QVector<QPointF>> all;
                if (const ZVKUiLoader* loader = panel.window.formLoader())
                    for (ZVKGraphic* plot : loader->graphics)
                        for (int i = 0; i < plot->graphicsCount(); ++i)
                            all << plot->graphicData(i);
                return all;
            };
            auto filled = [&] {
                const QList<QVector<QPointF>> all = curves();
                return !all.isEmpty()
                    && std::all_of(all.begin(), all.end(), [](const auto& c) { return c.size() >= pointsPerVariable; });
            };
            run.complete = QTest::qWaitFor(filled, waitMs);
            for (const QVector<QPointF>& curve : curves())
                run.complete = run.complete && wholeAndInOrder(curve, pointsPerVariable);
            break;
        }
        case Flood::RestoreOrders:
            // The form itself, then once for every order.
            run.complete = QTest::qWaitFor([&] { return formsLoaded.count() == 1 + restoreOrders; }, waitMs);
            break;
        case Flood::DiffsUnderABox: {
            QList<int> expected;
            for (int n = 0; n < diffs; ++n)
                expected << n;
            run.complete = QTest::qWaitFor([&] { return sequence.size() >= diffs; }, waitMs) && sequence == expected;
            break;
        }
        case Flood::DiscoveryAnswers:
        case Flood::DiscoveryAnswersAutoConnect: break; // taken by discovered() above
        }
        if (!run.complete)
            run.failure = "the flood was not applied whole and in order";
        // A timer that never fired again after it started counts up to here.
        if (ticker.isActive())
            run.longestGapMs = qMax(run.longestGapMs, sinceTick.elapsed());
        ticker.stop();
        run.residentGrowthKiB = peakResidentKiB() - startKiB;
        if (!QTest::qWaitFor([&] { return bridge.queuedEventsCount() == 0; }, 10000))
            run.failure = "calls were left in the queue";
        else if (bridge.channel().isReceivePaused())
            run.failure = "the connection did not read again";
        run.peak = bridge.peakLevel();
        return run;
    }

private:
    // A fresh panel runs discovery, its timer counting from the start, until the list shows what the flood
    // leaves (at most two minutes), and then until that list is stored.
    FloodRun discovered(bool autoConnect)
    {
        Panel panel;
        panel.window.resize(800, 480);
        panel.window.show();
        // Showing the window for the first time is one step that takes what it takes.
        if (!QTest::qWaitForWindowExposed(&panel.window)) {
            failure = "the window was not shown";
            return *this;
        }
        panel.autoConnectVisible()->setChecked(autoConnect);
        auto listed = [&] {
            QList<PacketServerInfo> servers;
            for (int row = 0; row < panel.servers()->count(); ++row)
                servers << panel.window.serverFromList(row);
            return servers;
        };
        QElapsedTimer sinceTick;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { longestGapMs = qMax(longestGapMs, sinceTick.restart()); });
        const qint64 startKiB = residentKiB();
        resetPeakResident();
        sinceTick.start();
        ticker.start(tickMs);
        panel.client.start();
        complete = QTest::qWaitFor(
            [&] {
                QStringList now = addresses(listed());
                now.sort();
                return now == floodSurvivors();
            },
            120000);
        longestGapMs = qMax(longestGapMs, sinceTick.elapsed());
        ticker.stop();
        residentGrowthKiB = peakResidentKiB() - startKiB;
        peak = panel.client.interfaceBridge().peakLevel();
        if (!complete) {
            failure = QString("listed at the end: %1").arg(addresses(listed()).join(' '));
            return *this;
        }
        QSettings stored("ZVK", "TolvRemote");
        if (!QTest::qWaitFor(
                [&] {
                    return addresses(decodeServerList(stored.value("last_servers").toByteArray(), maxListedServers))
                        == addresses(listed());
                },
                10000))
            failure = "the list was not stored";
        stored.sync();
        settingsBytes = QFileInfo(stored.fileName()).size();
        return *this;
    }
};
