// The program's cold start and idle memory, each beside a bare Qt program that loads the same form and
// bundle from disk (bench_bare_form), measured in the same run:
//   - start: from launching the program against the test server program to its form shown ("recv ui" on its
//     error output, written once the form is on its page and painted), with a fresh HOME (no settings, no
//     interface cache: the form checker tries the form first) and with a HOME that keeps the verdict on the
//     form but not the form (as after another server's form was shown: the form comes anew and is shown
//     without a trial); the bare program from launch to its form shown ("shown"), and to the end of its
//     first paint ("painted"), the panel's baseline. Medians of five rounds with their spread.
//   - the form's own cost: from the bundle registered ("recv rcc"), which the form follows on the connection,
//     to the form shown, with the trial and with the kept verdict.
//   - memory: the resident size of both after one minute of idling, the panel connected with its form.
// Run inside a loopback-only namespace: scripts/testenv.sh --net build/bin/bench_app
#include "BenchSpread.h"
#include "ChildProgram.h"
#include "PeerProgram.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

const int rounds = 5;

QString besideMe(const char* program)
{
    return QCoreApplication::applicationDirPath() + '/' + program;
}

// The panel's interface cache in a HOME: the form and the bundle go, its verdicts stay.
bool forgetInterface(const QString& home)
{
    const QString folder = home + "/data/ZVK/ZVK_Tolv_remote/";
    return QFile::remove(folder + "form_ui") && QFile::remove(folder + "form_rcc")
        && QFile::exists(folder + "form_verdicts");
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

    // A HOME whose panel has shown the form once, and so keeps its verdict.
    QTemporaryDir keptHome;
    {
        ChildProgram child(besideMe("tolv_remote"), panelArgs, QProcess::StandardError, keptHome.path());
        if (child.waitForMarker("recv ui", 30000) < 0) {
            std::fprintf(stderr, "the panel never showed its form\n");
            return 1;
        }
    }

    std::vector<double> bareShown, barePainted, tried, kept, triedForm, keptForm;
    // One launch of the panel until its form is shown: the times from launch and from the bundle.
    const auto launchPanel = [&](const QString& home, std::vector<double>& start, std::vector<double>& form) {
        ChildProgram child(besideMe("tolv_remote"), panelArgs, QProcess::StandardError, home);
        const double bundle = child.waitForMarker("recv rcc", 30000);
        const double shown = child.waitForMarker("recv ui", 30000);
        start.push_back(shown);
        form.push_back(bundle < 0 || shown < 0 ? -1 : shown - bundle);
        return bundle >= 0 && shown >= 0;
    };
    for (int i = 0; i < rounds; ++i) {
        {
            ChildProgram child(besideMe("bench_bare_form"), {}, QProcess::StandardOutput);
            bareShown.push_back(child.waitForMarker("shown", 30000));
            barePainted.push_back(child.waitForMarker("painted", 30000));
        }
        if (bareShown.back() < 0 || barePainted.back() < 0) {
            std::fprintf(stderr, "round %d: the bare form never showed\n", i);
            return 1;
        }
        if (!launchPanel(QString(), tried, triedForm) || !forgetInterface(keptHome.path())
            || !launchPanel(keptHome.path(), kept, keptForm)) {
            std::fprintf(stderr, "round %d: the panel's form never showed\n", i);
            return 1;
        }
    }
    const BenchSpread shown = BenchSpread::of(bareShown), painted = BenchSpread::of(barePainted),
                      t = BenchSpread::of(tried), k = BenchSpread::of(kept), tf = BenchSpread::of(triedForm),
                      kf = BenchSpread::of(keptForm);
    std::printf("cold start over %d rounds, in ms (median, lowest .. highest):\n", rounds);
    std::printf("  bare program, the same form shown           %8.1f  (%.1f .. %.1f)\n", shown.median, shown.low,
                shown.high);
    std::printf("  bare program, the same form painted         %8.1f  (%.1f .. %.1f)\n", painted.median, painted.low,
                painted.high);
    // The panel's marker comes once its form is painted, so the painted bare form is its baseline.
    std::printf("  tolv_remote, form tried, then shown         %8.1f  (%.1f .. %.1f)  %.2f x the bare form painted\n",
                t.median, t.low, t.high, t.median / painted.median);
    std::printf("  tolv_remote, verdict kept, form shown       %8.1f  (%.1f .. %.1f)  %.2f x the bare form painted\n",
                k.median, k.low, k.high, k.median / painted.median);
    std::printf("the form from its arrival to shown, in ms:\n");
    std::printf("  with the trial                              %8.1f  (%.1f .. %.1f)  %.2f x with the verdict kept\n",
                tf.median, tf.low, tf.high, tf.median / kf.median);
    std::printf("  with the verdict kept                       %8.1f  (%.1f .. %.1f)\n", kf.median, kf.low, kf.high);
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
