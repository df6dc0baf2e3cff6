// The program's cold start and idle memory, each beside a bare Qt program that loads the same form and
// bundle from disk (bench_bare_form), measured in the same run:
//   - start: from launching the program with a fresh HOME (no settings, no interface cache) against the test
//     server program, to its form shown ("recv ui" on its error output, written once the form is on its
//     page and painted); the bare program from launch to its form shown ("shown"), and to the end of its
//     first paint ("painted"), the panel's baseline. Medians of five rounds with their spread.
//   - memory: the resident size of both after one minute of idling, the panel connected with its form.
// Run inside a loopback-only namespace: scripts/testenv.sh --net build/bin/bench_app
#include "BenchSpread.h"
#include "ChildProgram.h"
#include "PeerProgram.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

const int rounds = 5;

QString besideMe(const char* program)
{
    return QCoreApplication::applicationDirPath() + '/' + program;
}

void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PeerProgram server(ZV_PEER_PROGRAM, {});
    if (!server.waitUntilListening()) {
        std::fprintf(stderr, "the test server did not start\n");
        return 1;
    }
    const QStringList panelArgs{"--address", "127.0.0.1", "--fullscreen", "--no-cursor"};

    std::vector<double> bareShown, barePainted, panel;
    for (int i = 0; i < rounds; ++i) {
        {
            ChildProgram child(besideMe("bench_bare_form"), {}, QProcess::StandardOutput);
            bareShown.push_back(child.waitForMarker("shown", 30000));
            barePainted.push_back(child.waitForMarker("painted", 30000));
        }
        {
            ChildProgram child(besideMe("tolv_remote"), panelArgs, QProcess::StandardError);
            panel.push_back(child.waitForMarker("recv ui", 30000));
        }
        if (bareShown.back() < 0 || barePainted.back() < 0 || panel.back() < 0) {
            std::fprintf(stderr, "round %d: %s never showed\n", i, panel.back() < 0 ? "the form" : "the bare form");
            return 1;
        }
    }
    const BenchSpread shown = BenchSpread::of(bareShown), painted = BenchSpread::of(barePainted),
                      p = BenchSpread::of(panel);
    std::printf("cold start over %d rounds, in ms (median, lowest .. highest):\n", rounds);
    std::printf("  bare program, the same form shown      %8.1f  (%.1f .. %.1f)\n", shown.median, shown.low,
                shown.high);
    std::printf("  bare program, the same form painted    %8.1f  (%.1f .. %.1f)\n", painted.median, painted.low,
                painted.high);
    // The panel's marker comes once its form is painted, so the painted bare form is its baseline.
    std::printf("  tolv_remote, connected, its form shown %8.1f  (%.1f .. %.1f)  %.2f x the bare form painted\n",
                p.median, p.low, p.high, p.median / painted.median);
    std::fflush(stdout);

    // Both idle side by side for a minute, the panel connected with its form shown.
    ChildProgram idleBare(besideMe("bench_bare_form"), {"--idle"}, QProcess::StandardOutput);
    ChildProgram idlePanel(besideMe("tolv_remote"), panelArgs, QProcess::StandardError);
    if (idleBare.waitForMarker("painted", 30000) < 0 || idlePanel.waitForMarker("recv ui", 30000) < 0) {
        std::fprintf(stderr, "the idle programs did not come up\n");
        return 1;
    }
    const qint64 panelAtStart = idlePanel.residentKiB();
    idle(60000);
    const qint64 bareRss = idleBare.residentKiB(), panelRss = idlePanel.residentKiB();
    std::printf("resident memory after one minute idle, in MiB:\n");
    std::printf("  bare program with the same form        %8.1f\n", bareRss / 1024.0);
    std::printf("  tolv_remote, connected with its form   %8.1f  %.1f x the bare program (%.1f when its form came)\n",
                panelRss / 1024.0, double(panelRss) / bareRss, panelAtStart / 1024.0);
    return 0;
}
