// A touch on the form to the server's receipt of what it sent, the whole panel program against the test
// server, beside a bare Qt program measured in the same run: bench_bare_form --touch shows the same form and
// bundle and writes eight bytes on one plain QTcpSocket to a plain server for each press and release of the
// form's push button. Both programs run under an Xvfb of this benchmark's own, each with a fresh HOME, and
// are touched from inside by a preloaded hook (bench_touch_hook) that stamps every press and release just
// before it goes to the display server; each server stamps what arrives as its reading thread takes it.
// The latency of one press or release is the time to the first arrival after its stamp. Rounds alternate
// the bare program and the panel, first on an idle machine, then with every core kept busy by a spinning
// process; each round gives its 50th and 99th percentile, printed as the median of the rounds with the
// lowest and highest, and the ratios of the medians.
// Run inside a loopback-only namespace: scripts/testenv.sh --net build/bin/bench_touch [rounds [panel]]; a
// panel program given (another build's tolv_remote) is measured in place of the one beside this benchmark.
#include "BenchSpread.h"
#include "ChildProgram.h"
#include "ControlPeer.h"
#include "PanelBenchApplication.h"
#include "PeerServer.h"

#include <QProcess>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int touchesPerRound = 80;
constexpr int roundTimeoutMs = 120000;

QString besideMe(const char* program)
{
    return QCoreApplication::applicationDirPath() + '/' + program;
}

// A display of this benchmark's own, so that touches take the way a finger's take.
class OwnDisplay {
public:
    OwnDisplay()
    {
        xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        if (xvfb.waitForReadyRead(10000))
            name = ":" + QString::fromLatin1(xvfb.readLine().trimmed());
    }
    ~OwnDisplay()
    {
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    QString name;

private:
    QProcess xvfb;
};

// The bare program's server: one plain TCP connection, each read stamped on the thread that reads it.
class PlainServer {
public:
    PlainServer()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener, 1) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port = ntohs(address.sin_port);
        reader = std::thread([this] { read(); });
    }
    ~PlainServer()
    {
        ::shutdown(listener, SHUT_RDWR);
        ::shutdown(connection.load(), SHUT_RDWR);
        if (reader.joinable())
            reader.join();
        ::close(listener);
        ::close(connection.load());
    }
    PlainServer(const PlainServer&) = delete;
    PlainServer& operator=(const PlainServer&) = delete;

    std::vector<Clock::time_point> arrivals() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return arrived;
    }

    int port = 0;

private:
    void read()
    {
        connection = ::accept(listener, nullptr, nullptr);
        char bytes[256];
        for (;;) {
            const ssize_t count = ::read(connection, bytes, sizeof bytes);
            const Clock::time_point now = Clock::now();
            if (count <= 0)
                return;
            const std::lock_guard<std::mutex> lock(mutex);
            // The program writes eight bytes a touch.
            for (ssize_t i = 0; i < count; i += 8)
                arrived.push_back(now);
        }
    }

    int listener = -1;
    std::atomic<int> connection{-1};
    std::thread reader;
    mutable std::mutex mutex;
    std::vector<Clock::time_point> arrived;
};

// Every core kept busy while it lives.
class MachineLoad {
public:
    MachineLoad()
    {
        for (int i = 0; i < QThread::idealThreadCount(); ++i) {
            spinners.push_back(std::make_unique<QProcess>());
            spinners.back()->start("sh", {"-c", "while :; do :; done"});
        }
    }
    ~MachineLoad()
    {
        for (auto& spinner : spinners) {
            spinner->kill();
            spinner->waitForFinished(5000);
        }
    }
    MachineLoad(const MachineLoad&) = delete;
    MachineLoad& operator=(const MachineLoad&) = delete;

private:
    std::vector<std::unique_ptr<QProcess>> spinners;
};

struct Percentiles {
    double p50 = 0;
    double p99 = 0;
};

// What the hook in a program stamped: each touch as it left for the display, and each as the widget was
// handed it.
struct Stamps {
    std::vector<Clock::time_point> touches;
    std::vector<Clock::time_point> handed;
};

// The stamps of a program under the hook, in the order it made them; no touches when it never finished.
Stamps stampsOf(ChildProgram& program)
{
    QList<QByteArray> lines;
    Stamps stamps;
    if (program.waitForMarker("zv-touch done", roundTimeoutMs, &lines) < 0)
        return stamps;
    const QByteArray handed = "zv-touch event ";
    for (const QByteArray& line : qAsConst(lines)) {
        const bool isHanded = line.startsWith(handed);
        if (!isHanded && !line.startsWith("zv-touch "))
            continue;
        const Clock::time_point time(
            std::chrono::nanoseconds(line.mid(isHanded ? handed.size() : 9).trimmed().toLongLong()));
        (isHanded ? stamps.handed : stamps.touches).push_back(time);
    }
    return stamps;
}

// The time from each start to the first end after it; false when an end is missing.
bool spans(const std::vector<Clock::time_point>& starts, std::vector<Clock::time_point> ends, Percentiles* result)
{
    std::sort(ends.begin(), ends.end());
    std::vector<double> samples;
    for (const Clock::time_point start : starts) {
        const auto end = std::lower_bound(ends.begin(), ends.end(), start);
        if (end == ends.end())
            return false;
        samples.push_back(std::chrono::duration<double, std::milli>(*end - start).count());
    }
    if (samples.size() != size_t(2 * touchesPerRound))
        return false;
    *result = {benchPercentile(samples, 0.5), benchPercentile(samples, 0.99)};
    return true;
}

// One round of one program: touch to the server's receipt, and the part of it from the widget's event on.
struct Round {
    Percentiles total;
    Percentiles fromEvent;
};

bool measure(const Stamps& stamps, const std::vector<Clock::time_point>& arrivals, Round* round)
{
    return spans(stamps.touches, arrivals, &round->total) && spans(stamps.handed, arrivals, &round->fromEvent);
}

QProcessEnvironment touchedEnvironment(const QString& display)
{
    QProcessEnvironment env;
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("LD_PRELOAD", besideMe("libbench_touch_hook.so"));
    env.insert("ZV_TOUCH_TARGET", "buttonStart");
    env.insert("ZV_TOUCH_COUNT", QString::number(touchesPerRound));
    return env;
}

bool bareRound(const QString& display, Round* round)
{
    PlainServer server;
    ChildProgram bare(besideMe("bench_bare_form"), {"--touch", QString::number(server.port)}, QProcess::StandardError,
                      touchedEnvironment(display));
    const Stamps stamps = stampsOf(bare);
    return measure(stamps, server.arrivals(), round);
}

bool panelRound(const QString& program, const QString& display, PeerServer& server, Round* round)
{
    const size_t before = server.objectEvents().size();
    ChildProgram panel(program, {"--address", "127.0.0.1", "--fullscreen", "--no-cursor"}, QProcess::StandardError,
                       touchedEnvironment(display));
    const Stamps stamps = stampsOf(panel);
    const std::vector<PeerServer::ObjectEvent> events = server.objectEvents();
    std::vector<Clock::time_point> arrivals;
    for (size_t i = before; i < events.size(); ++i)
        arrivals.push_back(events[i].arrived);
    return measure(stamps, arrivals, round);
}

// Per round, by program: touch to receipt, and the widget's event to receipt.
struct Rows {
    std::vector<double> total50, total99, event50, event99;

    void add(const Round& round)
    {
        total50.push_back(round.total.p50);
        total99.push_back(round.total.p99);
        event50.push_back(round.fromEvent.p50);
        event99.push_back(round.fromEvent.p99);
    }
};

void printRow(const char* what, const std::vector<double>& p50s, const std::vector<double>& p99s, const Rows* baseline,
              const std::vector<double> Rows::*base50, const std::vector<double> Rows::*base99)
{
    const BenchSpread p50 = BenchSpread::of(p50s), p99 = BenchSpread::of(p99s);
    std::printf("  %-44s p50 %6.3f (%.3f .. %.3f)  p99 %6.3f (%.3f .. %.3f)", what, p50.median, p50.low, p50.high,
                p99.median, p99.low, p99.high);
    if (baseline)
        std::printf("  %.2f x / %.2f x", p50.median / BenchSpread::of(baseline->*base50).median,
                    p99.median / BenchSpread::of(baseline->*base99).median);
    std::printf("\n");
}

void printRows(const char* title, const Rows& bare, const Rows& panel)
{
    std::printf("%s\n", title);
    printRow("bare program, plain QTcpSocket", bare.total50, bare.total99, nullptr, nullptr, nullptr);
    printRow("tolv_remote", panel.total50, panel.total99, &bare, &Rows::total50, &Rows::total99);
    printRow("  of which from the widget's event: bare", bare.event50, bare.event99, nullptr, nullptr, nullptr);
    printRow("                                    panel", panel.event50, panel.event99, &bare, &Rows::event50,
             &Rows::event99);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    PanelBenchApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString panelProgram = argc > 2 ? QString::fromLocal8Bit(argv[2]) : besideMe("tolv_remote");
    OwnDisplay display;
    if (display.name.isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    ControlPeer peer{ControlPeer::Options()};
    PeerServer server(peer);
    server.setInterface(PeerServer::sampleBundle(), PeerServer::sampleForm());
    server.setDiffPeriod(100);
    if (!peer.start()) {
        std::fprintf(stderr, "the test server did not start\n");
        return 1;
    }

    std::printf("touch -> server's receipt, %d rounds of %d presses and releases, in ms: median of the rounds "
                "(lowest .. highest), ratios of the medians\n",
                rounds, 2 * touchesPerRound);
    for (const bool loaded : {false, true}) {
        const std::unique_ptr<MachineLoad> load(loaded ? new MachineLoad : nullptr);
        Rows bareRows, panelRows;
        for (int i = 0; i < rounds; ++i) {
            Round bare, panel;
            if (!bareRound(display.name, &bare) || !panelRound(panelProgram, display.name, server, &panel)) {
                std::fprintf(stderr, "round %d: a touch did not arrive\n", i);
                return 1;
            }
            bareRows.add(bare);
            panelRows.add(panel);
        }
        printRows(loaded ? "every core busy:" : "idle machine:", bareRows, panelRows);
    }
    return 0;
}
