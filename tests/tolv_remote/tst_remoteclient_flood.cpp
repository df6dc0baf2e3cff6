// The real controller and window against the test server program flooding them: the panel's own timer
// keeps firing, what waits for the Qt thread and the resident memory stay bounded (the connection stops
// reading instead, and TCP holds the server back), and once the flood is over every packet has been
// applied, in order. A flood of discovery answers leaves the list at its bound, the servers heard last
// listed, and the settings small.
#include "FloodRun.h"
#include "SanitizerBuild.h"

#include <QtTest>

class TestRemoteClientFlood : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void floodKeepsThePanelTurningAndBounded_data();
    void floodKeepsThePanelTurningAndBounded();
    void discoveryFloodKeepsThePanelTurningAndTheListBounded_data();
    void discoveryFloodKeepsThePanelTurningAndTheListBounded();
};

void TestRemoteClientFlood::initTestCase()
{
    startAsThePanel();
}

void TestRemoteClientFlood::init()
{
    clearPanelFiles();
}

void TestRemoteClientFlood::floodKeepsThePanelTurningAndBounded_data()
{
    QTest::addColumn<Flood>("flood");
    QTest::newRow("plot batches of 200 points at 15,000 points a second") << Flood::PlotBatches;
    QTest::newRow("thirty restore orders a second") << Flood::RestoreOrders;
    QTest::newRow("8 KB diffs while a box opened by a handler waits") << Flood::DiffsUnderABox;
}

void TestRemoteClientFlood::floodKeepsThePanelTurningAndBounded()
{
    QFETCH(Flood, flood);
    const FloodRun run = FloodRun::of(flood, ZV_PEER_PROGRAM);
    qInfo() << "longest gap of the 100 ms timer" << run.longestGapMs << "ms; peak queue" << run.peak.calls << "calls,"
            << run.peak.bytes << "bytes; resident growth" << run.residentGrowthKiB / 1024 << "MiB";
    QVERIFY2(run.complete && run.failure.isEmpty(), qPrintable(run.failure));
    QVERIFY(run.heldBackUnderTheBox);
    // A read of the socket takes up to 256 KiB and is queued whole: past the mark the queue may hold that
    // many more bytes and as many more packets as fit in them (each framed in at least 58 bytes here), and
    // the rest of the one packet that read completed.
    QVERIFY2(run.peak.calls <= ZVChannelBridge::pauseLevel.calls + (256 << 10) / 58 + 1,
             qPrintable(QString::number(run.peak.calls)));
    QVERIFY2(run.peak.bytes <= ZVChannelBridge::pauseLevel.bytes + 2 * (256 << 10),
             qPrintable(QString::number(run.peak.bytes)));
    if (sanitizerBuild)
        return;
    // The diffs alone are 48 MB.
    QVERIFY2(run.residentGrowthKiB < 40 * 1024, qPrintable(QString::number(run.residentGrowthKiB)));
    // A freeze, not a figure: bench_flood measures the gaps.
    QVERIFY2(run.longestGapMs < 1000, qPrintable(QString::number(run.longestGapMs)));
}

void TestRemoteClientFlood::discoveryFloodKeepsThePanelTurningAndTheListBounded_data()
{
    QTest::addColumn<Flood>("flood");
    QTest::newRow("3,000 answers of 4 KB in 1.4 s") << Flood::DiscoveryAnswers;
    QTest::newRow("the same, each answer asking for a connection") << Flood::DiscoveryAnswersAutoConnect;
}

void TestRemoteClientFlood::discoveryFloodKeepsThePanelTurningAndTheListBounded()
{
    QFETCH(Flood, flood);
    const FloodRun run = FloodRun::of(flood, ZV_PEER_PROGRAM);
    qInfo() << "longest gap of the 100 ms timer" << run.longestGapMs << "ms; settings file" << run.settingsBytes
            << "bytes; peak queue" << run.peak.calls << "calls," << run.peak.bytes << "bytes";
    QVERIFY2(run.complete && run.failure.isEmpty(), qPrintable(run.failure));
    // Whatever the records hold, the list stays within its bounds.
    QVERIFY2(run.settingsBytes < maxListedServers * maxListedRecordBytes,
             qPrintable(QString::number(run.settingsBytes)));
    // A sanitizer's allocator alone holds the Qt thread for a second at times: there the check tells only
    // a freeze.
    const qint64 longestGapMs = sanitizerBuild ? 5000 : 300;
    QVERIFY2(run.longestGapMs <= longestGapMs, qPrintable(QString::number(run.longestGapMs)));
}

QTEST_MAIN(TestRemoteClientFlood)
#include "tst_remoteclient_flood.moc"
