// Points per second from the peer's wire into the plots of a shown form, against the same points added to
// the same plots directly, in one run. The peer streams every variable of the form of plots in batches of
// 1,000 points; the panel adds each batch to every curve that shows its variable and refits and redraws
// each plot once per batch. A redraw asks Qt for a paint, and Qt paints when the event loop comes round:
// between the controller's pump ticks over the wire, once at the end of the direct run, so the wire's
// figure also holds the paints of a picture that follows the stream.
// Run inside a loopback-only namespace: scripts/testenv.sh --net build/bin/bench_graphics
#include "BenchSpread.h"
#include "ControlPeer.h"
#include "PanelBenchApplication.h"
#include "PeerServer.h"
#include "RemoteClient.h"
#include "ZVKGraphic.h"
#include "ZVKUiLoader.h"
#include "ZVMainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>
#include <vector>

namespace {

constexpr int batchSize = 1000;
constexpr int pointsPerVariable = 40 * batchSize;
constexpr int rounds = 3;

// Points held by every curve of the form's plots.
long long pointsShown(const ZVKUiLoader& loader)
{
    long long total = 0;
    for (ZVKGraphic* plot : loader.graphics)
        for (int i = 0; i < plot->graphicsCount(); ++i)
            total += plot->graphicData(i).size();
    return total;
}

// The points every curve holds once each variable has been streamed whole.
long long pointsExpected(const ZVKUiLoader& loader)
{
    long long total = 0;
    for (ZVKGraphic* plot : loader.graphics)
        total += plot->graphicsCount() * pointsPerVariable;
    return total;
}

// From the request to the last point in its curve; milliseconds, or a negative value on a time-out.
double overTheWire(RemoteClient& client, const ZVKUiLoader& loader)
{
    QElapsedTimer timer;
    timer.start();
    client.sendGraphicsRequest();
    const long long expected = pointsExpected(loader);
    if (!QTest::qWaitFor([&] { return pointsShown(loader) >= expected; }, 120000))
        return -1;
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

double directly(const ZVKUiLoader& loader)
{
    for (ZVKGraphic* plot : loader.graphics)
        plot->reset();
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    for (const QString& name : loader.variables) {
        const auto places = loader.variableMap.value(name);
        for (int first = 0; first < pointsPerVariable; first += batchSize) {
            for (const auto& place : places) {
                for (int x = first; x < first + batchSize; ++x)
                    place.first->addPoint(QPointF(x, PeerServer::graphicValue(PIString(name), uint64_t(x))),
                                          place.second, false);
                place.first->findGraphicsRect(0, 0, 0, 0);
                place.first->update(false);
            }
        }
    }
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    PanelBenchApplication app(argc, argv);

    ControlPeer peer;
    PeerServer server(peer);
    server.setInterface(PeerServer::sampleBundle(), PeerServer::plotsForm());
    server.setGraphicsStream(pointsPerVariable, batchSize);
    if (!peer.start()) {
        std::fprintf(stderr, "cannot listen on the session port\n");
        return 1;
    }
    ZVMainWindow window;
    RemoteClient client(&window);
    window.resize(800, 480);
    window.show();
    client.connectRequest("127.0.0.1", true);
    const ZVKUiLoader* loader = nullptr;
    // The first stream, asked for when the form was shown, warms everything up.
    if (!QTest::qWaitFor(
            [&] {
                loader = window.formLoader();
                return loader && !loader->graphics.isEmpty() && pointsShown(*loader) >= pointsExpected(*loader);
            },
            120000)) {
        std::fprintf(stderr, "the form's plots were not filled\n");
        return 1;
    }

    std::vector<double> wire, direct;
    for (int round = 0; round < rounds; ++round) {
        const double w = overTheWire(client, *loader);
        if (w < 0) {
            std::fprintf(stderr, "the stream did not arrive whole\n");
            return 1;
        }
        wire.push_back(w);
        direct.push_back(directly(*loader));
    }
    const double points = double(pointsExpected(*loader));
    const BenchSpread wireMs = BenchSpread::of(wire), directMs = BenchSpread::of(direct);
    const double wirePerSecond = points / (wireMs.median / 1000.0);
    const double directPerSecond = points / (directMs.median / 1000.0);
    std::printf("%d variables on %d plots (%.0f points into curves per run), batches of %d, median of %d runs "
                "(low-high):\n",
                int(loader->variables.size()), int(loader->graphics.size()), points, batchSize, rounds);
    std::printf("  added directly, a redraw per batch   %10.0f points/s  (%8.1f ms, %.1f-%.1f)\n", directPerSecond,
                directMs.median, directMs.low, directMs.high);
    std::printf("  from the peer's wire into the plots  %10.0f points/s  (%8.1f ms, %.1f-%.1f)  %.2f of direct\n",
                wirePerSecond, wireMs.median, wireMs.low, wireMs.high, wirePerSecond / directPerSecond);
    return 0;
}
