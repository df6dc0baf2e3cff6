// The panel under a sustained flood from the test server program (a process of its own, so that only the
// panel's memory is counted): plot batches of 200 points at 15,000 points a second, thirty restore orders a
// second, 8 KB diffs at 2,000 a second while a box opened by a handler waits for the operator, and 3,000
// discovery answers of 4 KB within 1.4 s from as many servers, also with each answer asking for a
// connection. For each, over five rounds (median, lowest .. highest): the longest a 100 ms timer of the
// panel went without firing, against the same timer's longest gap with the panel idle over the same time
// (connected, or running discovery with only the test server answering), measured in the same run; the
// peak length of the flooded connection's queue against the mark at which it stops reading; the growth of
// the resident memory; and for discovery the size of the settings file the flood left.
// Run inside a loopback-only namespace: scripts/testenv.sh --net build/bin/bench_flood [text]; with a text,
// only the floods whose name holds it.
#include "BenchSpread.h"
#include "FloodRun.h"
#include "PanelBenchApplication.h"

#include <QElapsedTimer>
#include <QEventLoop>

#include <cstdio>
#include <vector>

namespace {

constexpr int rounds = 5;

bool isDiscovery(Flood flood)
{
    return flood == Flood::DiscoveryAnswers || flood == Flood::DiscoveryAnswersAutoConnect;
}

// The longest gap of a 100 ms timer of a panel idle over ms: connected to the test server, or for a
// discovery flood running discovery with only the test server answering.
double idleGap(int ms, bool discovery)
{
    PeerProgram peer(ZV_PEER_PROGRAM, {});
    Panel panel;
    panel.window.resize(800, 480);
    panel.window.show();
    if (!peer.waitUntilListening())
        return -1;
    if (discovery) {
        panel.client.start();
        if (!QTest::qWaitFor([&] { return panel.servers()->count() > 0; }, 20000))
            return -1;
    } else {
        panel.client.connectRequest("127.0.0.1", true);
        if (!QTest::qWaitFor([&] { return panel.window.formLoader() && !panel.window.formLoader()->objects.isEmpty(); },
                             20000))
            return -1;
    }
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = qMax(longest, sinceTick.restart()); });
    sinceTick.start();
    ticker.start(FloodRun::tickMs);
    QEventLoop running;
    QTimer::singleShot(ms, &running, &QEventLoop::quit);
    running.exec();
    return double(longest);
}

} // namespace

int main(int argc, char** argv)
{
    PanelBenchApplication app(argc, argv);
    startAsThePanel();
    const struct {
        Flood flood;
        const char* name;
    } floods[] = {{Flood::PlotBatches, "plot batches, 15,000 points/s"},
                  {Flood::RestoreOrders, "restore orders, 30/s"},
                  {Flood::DiffsUnderABox, "8 KB diffs, 2,000/s, under a box"},
                  {Flood::DiscoveryAnswers, "discovery answers, 3,000 of 4 KB in 1.4 s"},
                  {Flood::DiscoveryAnswersAutoConnect, "discovery answers, each asking for a connection"}};
    std::printf("%d rounds each: median (lowest .. highest)\n", rounds);
    std::printf("queue marks: reading stops at %d calls or %lld bytes\n", ZVChannelBridge::pauseLevel.calls,
                ZVChannelBridge::pauseLevel.bytes);
    const QString only = app.arguments().value(1);
    for (const auto& f : floods) {
        if (!QString(f.name).contains(only))
            continue;
        std::vector<double> gaps, idleGaps, calls, bytes, growth, seconds, settings;
        for (int round = 0; round < rounds; ++round) {
            clearPanelFiles();
            QElapsedTimer took;
            took.start();
            const FloodRun run = FloodRun::of(f.flood, ZV_PEER_PROGRAM);
            if (!run.complete || !run.failure.isEmpty()) {
                std::fprintf(stderr, "%s: %s\n", f.name, qPrintable(run.failure));
                return 1;
            }
            seconds.push_back(took.elapsed() / 1000.0);
            gaps.push_back(double(run.longestGapMs));
            calls.push_back(run.peak.calls);
            bytes.push_back(double(run.peak.bytes));
            growth.push_back(run.residentGrowthKiB / 1024.0);
            settings.push_back(run.settingsBytes / 1024.0);
            clearPanelFiles();
            idleGaps.push_back(idleGap(int(took.elapsed()), isDiscovery(f.flood)));
            if (idleGaps.back() < 0) {
                std::fprintf(stderr, "the idle panel did not come up\n");
                return 1;
            }
        }
        const BenchSpread gap = BenchSpread::of(gaps), idle = BenchSpread::of(idleGaps), c = BenchSpread::of(calls),
                          b = BenchSpread::of(bytes), g = BenchSpread::of(growth), s = BenchSpread::of(seconds);
        std::printf("%s (%.1f s a round, %.1f .. %.1f):\n", f.name, s.median, s.low, s.high);
        std::printf("  longest timer gap, flooded   %7.0f ms (%.0f .. %.0f)  %.2f x idle\n", gap.median, gap.low,
                    gap.high, gap.median / idle.median);
        std::printf("  longest timer gap, idle      %7.0f ms (%.0f .. %.0f)\n", idle.median, idle.low, idle.high);
        std::printf("  peak queue                   %7.0f calls (%.0f .. %.0f)  %.2f x the mark\n", c.median, c.low,
                    c.high, c.median / ZVChannelBridge::pauseLevel.calls);
        std::printf("                               %7.2f MiB (%.2f .. %.2f)  %.2f x the mark\n", b.median / 1048576,
                    b.low / 1048576, b.high / 1048576, b.median / double(ZVChannelBridge::pauseLevel.bytes));
        std::printf("  resident growth              %7.1f MiB (%.1f .. %.1f)\n", g.median, g.low, g.high);
        if (isDiscovery(f.flood)) {
            const BenchSpread kib = BenchSpread::of(settings);
            std::printf("  settings file                %7.1f KiB (%.1f .. %.1f)\n", kib.median, kib.low, kib.high);
        }
        std::fflush(stdout);
    }
    return 0;
}
