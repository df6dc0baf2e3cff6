// The real controller and window against the test server program flooding them: the panel's own timer
// keeps firing, what waits for the Qt thread and the resident memory stay bounded (the connection stops
// reading instead, and TCP holds the server back), and once the flood is over every packet has been
// applied, in order. The server runs as a program of its own, so that only the panel's memory is counted.
#include "SessionFixture.h"
#include "ZVKGraphic.h"
#include "ZVKUiLoader.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

enum class Flood { PlotBatches, RestoreOrders, DiffsUnderABox };

constexpr int pointsPerVariable = 20000;
constexpr int restoreOrders = 60;
constexpr int diffs = 6000;
constexpr int diffTextSize = 4000;
// How long the box opened from a handler waits for the operator.
constexpr int boxMs = 4000;

qint64 residentKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The x values of a curve are 0, 1, ... count - 1, in that order.
bool wholeAndInOrder(const QVector<QPointF>& curve, int count)
{
    if (curve.size() != count)
        return false;
    for (int i = 0; i < count; ++i)
        if (curve[i].x() != i)
            return false;
    return true;
}

// The test server program, its output kept in a file so that it never waits for a reader.
class PeerProgram {
public:
    explicit PeerProgram(const QStringList& args)
    {
        process.setStandardOutputFile(dir.filePath("peer.log"));
        process.start(ZV_PEER_PROGRAM, args);
    }
    ~PeerProgram()
    {
        process.terminate();
        if (!process.waitForFinished(20000))
            process.kill();
        process.waitForFinished(20000);
    }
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

} // namespace

Q_DECLARE_METATYPE(Flood)

class TestRemoteClientFlood : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void floodKeepsThePanelTurningAndBounded_data();
    void floodKeepsThePanelTurningAndBounded();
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
    QTest::addColumn<QStringList>("peerArgs");
    QTest::newRow("plot batches of 200 points at 15,000 points a second")
        << Flood::PlotBatches
        << QStringList{"--points", QString::number(pointsPerVariable), "--batch", "200", "--points-rate", "15000"};
    QTest::newRow("thirty restore orders a second")
        << Flood::RestoreOrders
        << QStringList{"--flood-restores", QString::number(restoreOrders), "--flood-restore-rate", "30"};
    QTest::newRow("diffs of 8 KB while a box opened by a handler waits")
        << Flood::DiffsUnderABox << QStringList{"--flood-diffs", QString::number(diffs), "--flood-diff-rate",
                                                "300",           "--flood-diff-size",    QString::number(diffTextSize)};
}

void TestRemoteClientFlood::floodKeepsThePanelTurningAndBounded()
{
    QFETCH(Flood, flood);
    QFETCH(QStringList, peerArgs);
    QTemporaryDir formDir;
    if (flood == Flood::PlotBatches) {
        QFile form(formDir.filePath("plots.ui"));
        QVERIFY(form.open(QIODevice::WriteOnly));
        form.write(PeerServer::plotsForm());
        peerArgs << "--form" << form.fileName();
    }
    PeerProgram peer(peerArgs);
    QVERIFY(peer.waitUntilListening());

    Panel panel;
    panel.window.resize(800, 480);
    panel.window.show();
    QSignalSpy formsLoaded(&panel.window, &ZVMainWindow::formLoaded);
    QList<int> sequence;
    bool nestedRun = false;

    QObject::connect(&panel.window, &ZVMainWindow::formLoaded, [&] {
        if (auto* edit = panel.window.findChild<QLineEdit*>(PeerServer::floodTarget))
            QObject::connect(edit, &QLineEdit::textChanged,
                             [&](const QString& text) { sequence << PeerServer::floodSequence(text); });
    });
    if (flood == Flood::DiffsUnderABox) {
        // A box that waits for the operator inside a handler, while the form and the flood come in behind
        // it: nothing of the owner's may run until it closes.
        QObject::connect(&panel.client, &RemoteClient::statusChanged, [&](const QString& status) {
            if (status != "Get RCC ok, wait")
                return;
            QMessageBox box(QMessageBox::Information, "flood", "waiting", QMessageBox::Ok);
            QTimer::singleShot(boxMs, &box, [&] {
                nestedRun = formsLoaded.count() > 0;
                box.accept();
            });
            box.exec();
        });
    }

    // The panel's own 100 ms timer, and the resident memory at each of its ticks, from the moment the form
    // is first shown: building it is one step that takes what it takes.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    qint64 highestKiB = 0;
    QTimer ticker;
    QObject::connect(&panel.window, &ZVMainWindow::formLoaded, [&] {
        if (!ticker.isActive()) {
            sinceTick.start();
            ticker.start(100);
        }
    });
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = qMax(longestGap, sinceTick.restart());
        highestKiB = qMax(highestKiB, residentKiB());
    });
    const qint64 startKiB = residentKiB();

    panel.client.connectRequest("127.0.0.1", true);
    const ZVChannelBridge& bridge =
        flood == Flood::PlotBatches ? panel.client.graphicsBridge() : panel.client.interfaceBridge();
    switch (flood) {
    case Flood::PlotBatches: {
        auto filled = [&] {
            const ZVKUiLoader* loader = panel.window.formLoader();
            if (!loader || loader->graphics.isEmpty())
                return false;
            for (ZVKGraphic* plot : loader->graphics)
                for (int i = 0; i < plot->graphicsCount(); ++i)
                    if (plot->graphicData(i).size() < pointsPerVariable)
                        return false;
            return true;
        };
        QVERIFY(QTest::qWaitFor(filled, 120000));
        for (ZVKGraphic* plot : panel.window.formLoader()->graphics)
            for (int i = 0; i < plot->graphicsCount(); ++i)
                QVERIFY2(wholeAndInOrder(plot->graphicData(i), pointsPerVariable), qPrintable(plot->objectName()));
        break;
    }
    case Flood::RestoreOrders:
        // The form itself, then once for every order.
        QTRY_COMPARE_WITH_TIMEOUT(formsLoaded.count(), 1 + restoreOrders, 120000);
        break;
    case Flood::DiffsUnderABox: {
        QTRY_COMPARE_WITH_TIMEOUT(sequence.size(), diffs, 120000);
        QList<int> expected;
        for (int n = 0; n < diffs; ++n)
            expected << n;
        QCOMPARE(sequence, expected);
        QVERIFY(!nestedRun);
        break;
    }
    }
    ticker.stop();
    QTRY_COMPARE(bridge.queuedEventsCount(), 0);
    const PIQueueLevel peak = bridge.peakLevel();
    qInfo() << "longest gap of the 100 ms timer" << longestGap << "ms; peak queue" << peak.calls << "calls,"
            << peak.bytes << "bytes; resident growth" << (highestKiB - startKiB) / 1024 << "MiB";
    // A read of the socket takes up to 256 KiB and is queued whole: past the mark the queue may hold that
    // many more bytes and as many more packets as fit in them (each framed in at least 58 bytes here), and
    // the bytes of the one packet that read completed.
    QVERIFY2(peak.calls <= ZVChannelBridge::pauseLevel.calls + (256 << 10) / 58 + 1,
             qPrintable(QString::number(peak.calls)));
    QVERIFY2(peak.bytes <= ZVChannelBridge::pauseLevel.bytes + 2 * (256 << 10),
             qPrintable(QString::number(peak.bytes)));
    QVERIFY2(highestKiB - startKiB < 40 * 1024, qPrintable(QString::number(highestKiB - startKiB)));
    QVERIFY2(longestGap < 300, qPrintable(QString::number(longestGap)));
    QVERIFY(!bridge.channel().isReceivePaused());
}

QTEST_MAIN(TestRemoteClientFlood)
#include "tst_remoteclient_flood.moc"
