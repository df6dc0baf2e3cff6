// Latencies of a running session, the real controller and window against the test server on loopback, each
// beside a baseline in the same run:
//   - a property diff put on the wire by the server's thread to the panel's widget showing the new value,
//     against a bare reader in this process: the same form loaded by the panel's loader, and a plain
//     QTcpSocket whose values (four bytes each, no frame, no cipher, no controller), written by the same
//     thread, are set into the same widget; and the same bare reader reading on a thread of its own that
//     hands each value to the Qt thread, as the panel's channels do, which shows what that hand-over costs;
//   - a click on a panel widget to the server's receipt of its object event, against a plain loopback TCP
//     echo round trip.
// Rounds alternate the panel and its baseline; each gives its 50th and 99th percentile, printed as the
// median of the rounds with the lowest and highest, and the ratios of the medians.
// Run inside a loopback-only namespace: scripts/testenv.sh --net build/bin/bench_session
#include "BenchSpread.h"
#include "ControlPeer.h"
#include "FormText.h"
#include "PanelBenchApplication.h"
#include "PeerServer.h"
#include "RemoteClient.h"
#include "SyncWire.h"
#include "ZVKButton.h"
#include "ZVKUiLoader.h"
#include "ZVMainWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QSlider>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int rounds = 5;
constexpr int samplesPerRound = 300;
constexpr int echoPort = 13363;
constexpr int barePort = 13364;
constexpr int handedOverPort = 13365;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The 50th and 99th percentile of one round.
struct Percentiles {
    double p50 = 0;
    double p99 = 0;
    static Percentiles of(const std::vector<double>& samples)
    {
        return {benchPercentile(samples, 0.50), benchPercentile(samples, 0.99)};
    }
};

// The event loop runs for a random part of 50 ms, so that a value meets the panel's timers at every phase.
void jitter()
{
    QEventLoop loop;
    QTimer::singleShot(QRandomGenerator::global()->bounded(50), &loop, &QEventLoop::quit);
    loop.exec();
}

// A listening socket on loopback; -1 when it cannot be bound.
int listenOn(int port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0) {
        ::close(listener);
        return -1;
    }
    return listener;
}

// Round trips of 16 bytes through a plain TCP echo on loopback, without any framing or cipher; empty when
// the echo cannot be set up.
std::vector<double> tcpEcho(int count)
{
    const int listener = listenOn(echoPort);
    if (listener < 0)
        return {};
    std::thread echo([listener] {
        const int s = ::accept(listener, nullptr, nullptr);
        char buffer[16];
        ssize_t n = 0;
        while ((n = ::recv(s, buffer, sizeof buffer, MSG_WAITALL)) > 0)
            ::send(s, buffer, size_t(n), 0);
        ::close(s);
    });
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(echoPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<double> samples;
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        char buffer[16] = {};
        for (int i = 0; i < count; ++i) {
            const Clock::time_point sent = Clock::now();
            if (::send(client, buffer, sizeof buffer, 0) != ssize_t(sizeof buffer)
                || ::recv(client, buffer, sizeof buffer, MSG_WAITALL) != ssize_t(sizeof buffer))
                break;
            samples.push_back(ms(Clock::now() - sent));
        }
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
    ::shutdown(listener, SHUT_RDWR);
    echo.join();
    ::close(listener);
    return int(samples.size()) == count ? samples : std::vector<double>();
}

// The bare reader: the sample form, built by the panel's loader, whose slider takes plain values (four
// bytes each: no frame, no cipher, no controller) from a loopback connection. They are read on the Qt
// thread through a QTcpSocket, or, as the panel's channels read, on a thread of their own that hands each
// value to the Qt thread.
class BareReader {
public:
    enum Reading { OnTheQtThread, HandedOver };

    BareReader(Reading reading, int port) : reading(reading), port(port)
    {
        form.reset(buildForm(loader, PeerServer::sampleForm()));
        slider = form ? form->findChild<QSlider*>("sliderGain") : nullptr;
        if (slider)
            form->show();
        listener = listenOn(port);
        if (listener < 0 || !slider)
            return;
        if (reading == OnTheQtThread) {
            QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
                qint32 value = 0;
                while (socket.read(reinterpret_cast<char*>(&value), sizeof value) == sizeof value)
                    slider->setValue(value);
            });
            socket.connectToHost("127.0.0.1", quint16(port));
        }
    }
    ~BareReader()
    {
        if (thread.joinable()) {
            ::shutdown(client, SHUT_RDWR);
            thread.join();
        }
        for (int s : {client, writer, listener})
            if (s >= 0)
                ::close(s);
    }
    bool ready()
    {
        if (!slider || listener < 0)
            return false;
        if (reading == OnTheQtThread) {
            if (!QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, 10000))
                return false;
        } else {
            client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(uint16_t(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                return false;
            thread = std::thread([this] {
                qint32 value = 0;
                while (::recv(client, &value, sizeof value, MSG_WAITALL) == ssize_t(sizeof value))
                    QMetaObject::invokeMethod(
                        slider, [this, value] { slider->setValue(value); }, Qt::QueuedConnection);
            });
        }
        writer = ::accept(listener, nullptr, nullptr);
        const int one = 1;
        setsockopt(writer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return writer >= 0;
    }
    void send(qint32 value) { ::send(writer, &value, sizeof value, 0); }

    QSlider* slider = nullptr;

private:
    const Reading reading;
    const int port;
    ZVKUiLoader loader;
    std::unique_ptr<QWidget> form;
    QTcpSocket socket;
    std::thread thread;
    int listener = -1;
    int writer = -1;
    int client = -1;
};

// The server's thread, on which the values go on the wire, as a server's own thread writes them: the
// reader is woken by the network, never by its own write.
class Wire {
public:
    Wire()
        : thread([this] {
              std::unique_lock<std::mutex> guard(mutex);
              for (;;) {
                  wake.wait(guard, [this] { return stopping || job; });
                  if (stopping)
                      return;
                  std::function<void()> run = std::move(job);
                  job = nullptr;
                  guard.unlock();
                  sent = Clock::now().time_since_epoch().count();
                  run();
                  guard.lock();
              }
          })
    {}
    ~Wire()
    {
        {
            std::lock_guard<std::mutex> guard(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }
    void put(std::function<void()> send)
    {
        {
            std::lock_guard<std::mutex> guard(mutex);
            job = std::move(send);
        }
        wake.notify_all();
    }
    // When the last value was handed to the socket.
    Clock::time_point sentAt() const { return Clock::time_point(Clock::duration(sent.load())); }

private:
    std::mutex mutex;
    std::condition_variable wake;
    std::function<void()> job;
    bool stopping = false;
    std::atomic<Clock::rep> sent{0};
    std::thread thread;
};

// Milliseconds from the server's thread putting a new value on the wire to the slider showing it, for each
// sample; the event loop waits for it as the program's loop waits.
std::vector<double> toTheSlider(Wire& wire, QSlider* slider, const std::function<void(int)>& send)
{
    std::vector<double> samples;
    double latest = -1;
    QEventLoop waiting;
    const QMetaObject::Connection watch = QObject::connect(slider, &QSlider::valueChanged, [&] {
        latest = ms(Clock::now() - wire.sentAt());
        waiting.quit();
    });
    QTimer timeOut;
    timeOut.setSingleShot(true);
    QObject::connect(&timeOut, &QTimer::timeout, [&] { waiting.exit(1); });
    for (int i = 0; i < samplesPerRound; ++i) {
        jitter();
        latest = -1;
        const int value = slider->value() == slider->maximum() ? slider->minimum() : slider->value() + 1;
        timeOut.start(10000);
        wire.put([&send, value] { send(value); });
        if (waiting.exec() != 0)
            break;
        samples.push_back(latest);
    }
    QObject::disconnect(watch);
    return int(samples.size()) == samplesPerRound ? samples : std::vector<double>();
}

void printRow(const char* what, const std::vector<Percentiles>& rows, const std::vector<Percentiles>* against)
{
    std::vector<double> p50, p99;
    for (const Percentiles& r : rows) {
        p50.push_back(r.p50);
        p99.push_back(r.p99);
    }
    const BenchSpread a = BenchSpread::of(p50), b = BenchSpread::of(p99);
    std::printf("  %-40s p50 %7.3f (%.3f .. %.3f)  p99 %7.3f (%.3f .. %.3f)", what, a.median, a.low, a.high, b.median,
                b.low, b.high);
    if (against) {
        std::vector<double> q50, q99;
        for (const Percentiles& r : *against) {
            q50.push_back(r.p50);
            q99.push_back(r.p99);
        }
        std::printf("  %.2f x / %.2f x", a.median / BenchSpread::of(q50).median,
                    b.median / BenchSpread::of(q99).median);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    PanelBenchApplication app(argc, argv);

    ControlPeer peer;
    PeerServer server(peer);
    server.setInterface(PeerServer::sampleBundle(), PeerServer::sampleForm());
    if (!peer.start()) {
        std::fprintf(stderr, "cannot listen on the session port\n");
        return 1;
    }
    ZVMainWindow window;
    RemoteClient client(&window);
    window.show();
    client.connectRequest("127.0.0.1", true);
    if (!QTest::qWaitFor([&] { return server.session(0).live && window.findChild<QSlider*>("sliderGain"); }, 20000)) {
        std::fprintf(stderr, "the session did not come up with its form\n");
        return 1;
    }
    QSlider* slider = window.findChild<QSlider*>("sliderGain");
    auto* button = window.findChild<ZVKButton*>("buttonStart");
    BareReader bare(BareReader::OnTheQtThread, barePort), handedOver(BareReader::HandedOver, handedOverPort);
    if (!bare.ready() || !handedOver.ready()) {
        std::fprintf(stderr, "the bare readers could not be set up\n");
        return 1;
    }

    Wire wire;
    std::vector<Percentiles> panelDiffs, bareDiffs, handedOverDiffs, clicks, echoes;
    for (int round = 0; round < rounds; ++round) {
        const std::vector<double> panelSamples = toTheSlider(wire, slider, [&](int value) {
            server.sendDiff(diffOf({{slider, properties({{"value", value}})}}));
        });
        const std::vector<double> bareSamples = toTheSlider(wire, bare.slider, [&](int value) { bare.send(value); });
        const std::vector<double> handedOverSamples =
            toTheSlider(wire, handedOver.slider, [&](int value) { handedOver.send(value); });
        if (panelSamples.empty() || bareSamples.empty() || handedOverSamples.empty()) {
            std::fprintf(stderr, "a value never arrived\n");
            return 1;
        }
        panelDiffs.push_back(Percentiles::of(panelSamples));
        bareDiffs.push_back(Percentiles::of(bareSamples));
        handedOverDiffs.push_back(Percentiles::of(handedOverSamples));

        // Click to the server's receipt of its clicked(bool) event, the third a click forwards.
        std::vector<double> clickSamples;
        for (int i = 0; i < samplesPerRound; ++i) {
            jitter();
            const size_t before = server.objectEvents().size();
            const Clock::time_point clicked = Clock::now();
            QTest::mouseClick(button, Qt::LeftButton);
            if (!server.waitForObjectEvents(int(before) + 3, 10000)) {
                std::fprintf(stderr, "click %d never arrived\n", i);
                return 1;
            }
            clickSamples.push_back(ms(server.objectEvents()[before + 2].arrived - clicked));
        }
        clicks.push_back(Percentiles::of(clickSamples));
        const std::vector<double> echoSamples = tcpEcho(samplesPerRound);
        if (echoSamples.empty()) {
            std::fprintf(stderr, "the plain TCP echo could not be measured\n");
            return 1;
        }
        echoes.push_back(Percentiles::of(echoSamples));
    }

    std::printf(
        "%d rounds of %d samples each, in ms: median of the rounds (lowest .. highest), ratios of the medians:\n",
        rounds, samplesPerRound);
    printRow("bare reader: plain value -> widget set", bareDiffs, nullptr);
    printRow("the same, read on a thread, handed over", handedOverDiffs, &bareDiffs);
    printRow("server's diff on the wire -> widget set", panelDiffs, &bareDiffs);
    printRow("plain loopback TCP echo, round trip", echoes, nullptr);
    printRow("widget click -> server's receipt", clicks, &echoes);
    client.exited();
    return 0;
}
