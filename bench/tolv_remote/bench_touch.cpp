// A touch on the form to the server's receipt of what it sent, the whole panel program against the test
// server, beside a bare Qt program measured in the same run: bench_bare_form --touch shows the same form and
// bundle in the panel's type and writes eight bytes on one plain QTcpSocket to a plain server for each press
// and release of the form's command button. Both programs run under an Xvfb of this benchmark's own, each with a fresh
// HOME, and are touched from inside by a preloaded hook (bench_touch_hook) that stamps every press and release just
// before it goes to the display server; each server stamps what arrives as its reading thread takes it.
// The latency of one press or release is the time to the first arrival after its stamp; the hook also stamps
// when the widget is handed the touch and when the program writes to its socket, which splits that time
// into the display's part, the program's own and the network's with the server's. Rounds alternate
// the bare program and the panel, first on an idle machine, then with every core kept busy by a spinning
// process; each round gives its 50th and 99th percentile, printed as the median of the rounds with the
// lowest and highest, and the ratios of the medians; beside them, the page faults of each program's Qt thread
// a touch and its resident memory once the touches are over.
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
#include <array>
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

// The parts of a touch's way, each from the stamp that starts it to the first stamp after it that ends it.
enum Part { Whole, ToWidget, ToSocket, ToServer, partCount };
const char* const partNames[partCount] = {"touch -> server's receipt", "  touch -> the widget's event",
                                          "  widget's event -> written to the socket", "  written -> server's receipt"};

// What the hook in a program stamped (each touch as it left for the display, as the widget was handed it, as
// the program next wrote to its socket), and what the server saw arrive.
struct Stamps {
    std::vector<Clock::time_point> touched, handed, written, arrived;
    // The Qt thread's page faults over the touches, and the program's resident memory after them.
    double faults = -1;
    double residentMiB = -1;
};

// The hook's stamps of a program, in the order it made them; false when it never finished.
bool readStamps(ChildProgram& program, Stamps* stamps)
{
    QList<QByteArray> lines;
    if (program.waitForMarker("zv-touch done", roundTimeoutMs, &lines) < 0) {
        std::fprintf(stderr, "the touches never ended; the program's last words:\n");
        for (int i = std::max(0, lines.size() - 10); i < lines.size(); ++i)
            std::fprintf(stderr, "  %s", lines.at(i).constData());
        return false;
    }
    stamps->residentMiB = double(program.residentKiB()) / 1024;
    const QByteArray faults = "zv-touch faults ";
    const std::pair<QByteArray, std::vector<Clock::time_point> Stamps::*> kinds[] = {
        {"zv-touch event ", &Stamps::handed}, {"zv-touch sent ", &Stamps::written}, {"zv-touch ", &Stamps::touched}};
    for (const QByteArray& line : qAsConst(lines)) {
        if (line.startsWith(faults)) {
            stamps->faults = line.mid(faults.size()).trimmed().toDouble();
            continue;
        }
        for (const auto& kind : kinds) {
            if (line.startsWith(kind.first)) {
                const qint64 ns = line.mid(kind.first.size()).trimmed().toLongLong();
                (stamps->*kind.second).push_back(Clock::time_point(std::chrono::nanoseconds(ns)));
                break;
            }
        }
    }
    return true;
}

// The 50th and 99th percentile of one part in one round.
struct Percentiles {
    double p50 = 0;
    double p99 = 0;
};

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

struct Round {
    std::array<Percentiles, partCount> parts;
    double faultsPerTouch = 0;
    double residentMiB = 0;
};

bool measure(const Stamps& s, Round* round)
{
    round->faultsPerTouch = s.faults / double(s.touched.size());
    round->residentMiB = s.residentMiB;
    auto& parts = round->parts;
    if (s.faults >= 0 && spans(s.touched, s.arrived, &parts[Whole]) && spans(s.touched, s.handed, &parts[ToWidget])
        && spans(s.handed, s.written, &parts[ToSocket]) && spans(s.written, s.arrived, &parts[ToServer]))
        return true;
    std::fprintf(stderr, "%zu touches, %zu handed to the widget, %zu written, %zu arrived\n", s.touched.size(),
                 s.handed.size(), s.written.size(), s.arrived.size());
    return false;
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
                      QString(), touchedEnvironment(display));
    Stamps stamps;
    if (!readStamps(bare, &stamps))
        return false;
    stamps.arrived = server.arrivals();
    return measure(stamps, round);
}

bool panelRound(const QString& program, const QString& display, PeerServer& server, Round* round)
{
    const size_t before = server.objectEvents().size();
    ChildProgram panel(program, {"--address", "127.0.0.1", "--fullscreen", "--no-cursor"}, QProcess::StandardError,
                       QString(), touchedEnvironment(display));
    Stamps stamps;
    if (!readStamps(panel, &stamps))
        return false;
    const std::vector<PeerServer::ObjectEvent> events = server.objectEvents();
    for (size_t i = before; i < events.size(); ++i)
        stamps.arrived.push_back(events[i].arrived);
    return measure(stamps, round);
}

// Each part's percentiles, round by round, of one program.
struct Rows {
    std::array<std::vector<double>, partCount> p50, p99;
    std::vector<double> faultsPerTouch, residentMiB;

    void add(const Round& round)
    {
        for (size_t part = 0; part < partCount; ++part) {
            p50[part].push_back(round.parts[part].p50);
            p99[part].push_back(round.parts[part].p99);
        }
        faultsPerTouch.push_back(round.faultsPerTouch);
        residentMiB.push_back(round.residentMiB);
    }
};

void printCost(const char* what, const std::vector<double>& bare, const std::vector<double>& panel)
{
    const BenchSpread b = BenchSpread::of(bare), p = BenchSpread::of(panel);
    std::printf("%s\n    bare program  %8.1f (%.1f .. %.1f)\n    tolv_remote   %8.1f (%.1f .. %.1f)  %.2f x\n", what,
                b.median, b.low, b.high, p.median, p.low, p.high, p.median / b.median);
}

void printRows(const char* title, const Rows& bare, const Rows& panel)
{
    std::printf("%s\n", title);
    for (size_t part = 0; part < partCount; ++part) {
        std::printf("%s\n", partNames[part]);
        const BenchSpread b50 = BenchSpread::of(bare.p50[part]), b99 = BenchSpread::of(bare.p99[part]),
                          p50 = BenchSpread::of(panel.p50[part]), p99 = BenchSpread::of(panel.p99[part]);
        std::printf("    bare program  p50 %6.3f (%.3f .. %.3f)  p99 %6.3f (%.3f .. %.3f)\n", b50.median, b50.low,
                    b50.high, b99.median, b99.low, b99.high);
        std::printf("    tolv_remote   p50 %6.3f (%.3f .. %.3f)  p99 %6.3f (%.3f .. %.3f)  %.2f x / %.2f x\n",
                    p50.median, p50.low, p50.high, p99.median, p99.low, p99.high, p50.median / b50.median,
                    p99.median / b99.median);
    }
    printCost("page faults of the Qt thread a touch", bare.faultsPerTouch, panel.faultsPerTouch);
    printCost("resident memory after the touches, MiB", bare.residentMiB, panel.residentMiB);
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
            Round bare{}, panel{};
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
