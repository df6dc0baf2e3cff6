// The program's cold start and idle memory, each beside a bare QApplication with one QWidget measured in
// the same run:
//   - start: from launching the program with a fresh HOME (no settings, no interface cache) against the
//     whole test server in this process, to its form shown ("recv ui" on its error output, written once
//     the form is on its page); the bare program from launch to its widget shown. Medians of five rounds
//     with their spread.
//   - memory: the resident size of both after one minute of idling, the panel connected with its form.
// Run inside a loopback-only namespace: scripts/testenv.sh --net build/bin/bench_app
#include "BenchSpread.h"
#include "SessionFixture.h"

#include <QApplication>
#include <QElapsedTimer>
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

// A program started with a HOME of its own, read line by line until a marker shows.
class Child {
public:
    Child(const QString& program, const QStringList& args, const char* marker, const char* channel) : marker(marker)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        env.insert("XDG_CACHE_HOME", home.path() + "/cache");
        process.setProcessEnvironment(env);
        process.setReadChannel(QByteArray(channel) == "stderr" ? QProcess::StandardError : QProcess::StandardOutput);
        clock.start();
        process.start(program, args);
    }
    ~Child()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
    // Milliseconds from the launch to the marker; negative when it never came.
    double waitForMarker(int timeoutMs)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            while (process.canReadLine())
                if (process.readLine().contains(marker))
                    return clock.nsecsElapsed() / 1e6;
            // Lets the test server in this process answer.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            process.waitForReadyRead(5);
        }
        return -1;
    }
    // Kilobytes resident, from the kernel's status of the process.
    long residentKiB() const
    {
        QFile status(QString("/proc/%1/status").arg(process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong();
        return -1;
    }

private:
    QTemporaryDir home;
    QProcess process;
    QByteArray marker;
    QElapsedTimer clock;
};

// The event loop runs, so the test server in this process keeps answering.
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
    Server server;
    if (!server.started) {
        std::fprintf(stderr, "cannot listen on the session port\n");
        return 1;
    }
    const QStringList panelArgs{"--address", "127.0.0.1", "--fullscreen", "--no-cursor"};

    std::vector<double> bare, panel;
    for (int i = 0; i < rounds; ++i) {
        {
            Child child(besideMe("bench_bare_widget"), {}, "shown", "stdout");
            bare.push_back(child.waitForMarker(30000));
        }
        {
            Child child(besideMe("tolv_remote"), panelArgs, "recv ui", "stderr");
            panel.push_back(child.waitForMarker(30000));
        }
        if (bare.back() < 0 || panel.back() < 0) {
            std::fprintf(stderr, "round %d: %s never showed\n", i, bare.back() < 0 ? "the bare widget" : "the form");
            return 1;
        }
    }
    const BenchSpread b = BenchSpread::of(bare), p = BenchSpread::of(panel);
    std::printf("cold start over %d rounds, in ms (median, lowest .. highest):\n", rounds);
    std::printf("  bare QApplication with one QWidget   %8.1f  (%.1f .. %.1f)\n", b.median, b.low, b.high);
    std::printf("  tolv_remote to its connected form    %8.1f  (%.1f .. %.1f)  %.1f x the bare start\n", p.median,
                p.low, p.high, p.median / b.median);
    std::fflush(stdout);

    // Both idle side by side for a minute, the panel connected with its form shown.
    Child idleBare(besideMe("bench_bare_widget"), {"--idle"}, "shown", "stdout");
    Child idlePanel(besideMe("tolv_remote"), panelArgs, "recv ui", "stderr");
    if (idleBare.waitForMarker(30000) < 0 || idlePanel.waitForMarker(30000) < 0) {
        std::fprintf(stderr, "the idle programs did not come up\n");
        return 1;
    }
    const long panelAtStart = idlePanel.residentKiB();
    idle(60000);
    const long bareRss = idleBare.residentKiB(), panelRss = idlePanel.residentKiB();
    std::printf("resident memory after one minute idle, in MiB:\n");
    std::printf("  bare QApplication with one QWidget   %8.1f\n", bareRss / 1024.0);
    std::printf("  tolv_remote, connected with its form %8.1f  %.1f x the bare program (%.1f when its form came)\n",
                panelRss / 1024.0, double(panelRss) / bareRss, panelAtStart / 1024.0);
    return 0;
}
