// Latencies of a running session, the real controller and window against the test peer on loopback: from
// a property diff put on the wire by the peer to the panel's widget showing the new value, and from a
// click on a panel widget to the peer's receipt of its object event. Printed beside the controller's pump
// period and a plain loopback TCP echo measured in the same run.
// Run inside a loopback-only namespace: scripts/testenv.sh --net build/bin/bench_session
#include "ControlPeer.h"
#include "PanelBenchApplication.h"
#include "PeerServer.h"
#include "RemoteClient.h"
#include "ZVKButton.h"
#include "ZVMainWindow.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QSlider>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int rounds = 1000;
constexpr int echoPort = 13363;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Spread {
    double p50 = 0;
    double p99 = 0;
};

Spread spread(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples[std::min(samples.size() - 1, size_t(q * samples.size()))]; };
    return {at(0.50), at(0.99)};
}

// Waits on the main thread, letting the panel run, until done() holds; false after ten seconds.
template <typename F>
bool waitFor(F done)
{
    return QTest::qWaitFor(done, 10000);
}

// A pause of a random part of the pump period, so that diffs meet the pump at every phase.
void jitter()
{
    const Clock::time_point until = Clock::now()
        + std::chrono::microseconds(QRandomGenerator::global()->bounded(ZVChannelBridge::pumpPeriodMs * 1000));
    while (Clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Round trips of 16 bytes through a plain TCP echo on loopback, without any framing or cipher; an empty
// spread when the echo cannot be set up.
Spread tcpEcho()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(echoPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0) {
        ::close(listener);
        return {};
    }
    std::thread echo([listener] {
        const int s = ::accept(listener, nullptr, nullptr);
        char buffer[16];
        ssize_t n = 0;
        while ((n = ::recv(s, buffer, sizeof buffer, MSG_WAITALL)) > 0)
            ::send(s, buffer, size_t(n), 0);
        ::close(s);
    });
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::vector<double> samples;
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        char buffer[16] = {};
        for (int i = 0; i < rounds; ++i) {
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
    return samples.size() == size_t(rounds) ? spread(samples) : Spread();
}

QByteArray diffOf(const QObject* object, const char* property, const QVariant& value)
{
    ZVUISync::PropertyDiff diff;
    const unsigned int objectHash =
        PIString(object->objectName()).hash() ^ PIString(object->metaObject()->className()).hash();
    diff.insert(objectHash, {qMakePair(unsigned(PIString(property).hash()), value)});
    return ZVUISync::serialize(diff);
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
    if (!waitFor([&] { return server.session(0).live; })) {
        std::fprintf(stderr, "the session did not come up\n");
        return 1;
    }
    if (!waitFor([&] { return window.findChild<QSlider*>("sliderGain") != nullptr; })) {
        std::fprintf(stderr, "the form was not shown\n");
        return 1;
    }
    auto* slider = window.findChild<QSlider*>("sliderGain");
    auto* button = window.findChild<ZVKButton*>("buttonStart");

    // Diff on the wire to the property changed.
    std::vector<double> diffSamples;
    Clock::time_point sent;
    double latest = -1;
    QObject::connect(slider, &QSlider::valueChanged, [&] { latest = ms(Clock::now() - sent); });
    for (int i = 1; i <= rounds; ++i) {
        jitter();
        latest = -1;
        const QByteArray diff = diffOf(slider, "value", i % 100 + (i % 100 == slider->value() ? 1 : 0));
        sent = Clock::now();
        server.sendDiff(diff);
        if (!waitFor([&] { return latest >= 0; })) {
            std::fprintf(stderr, "diff %d never arrived\n", i);
            return 1;
        }
        diffSamples.push_back(latest);
    }

    // Click to the peer's receipt of its clicked(bool) event, the third a click forwards.
    std::vector<double> clickSamples;
    for (int i = 0; i < rounds; ++i) {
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

    const Spread echo = tcpEcho();
    if (echo.p50 <= 0)
        std::fprintf(stderr, "the plain TCP echo could not be measured\n");
    const Spread diffs = spread(diffSamples);
    const Spread clicks = spread(clickSamples);
    std::printf("over %d rounds each, in ms:\n", rounds);
    std::printf("  pump period of the controller          %8.3f\n", double(ZVChannelBridge::pumpPeriodMs));
    std::printf("  plain loopback TCP echo, round trip    p50 %8.3f  p99 %8.3f\n", echo.p50, echo.p99);
    std::printf("  peer's diff on the wire -> widget set  p50 %8.3f  p99 %8.3f  (p50 %.2f pump periods)\n", diffs.p50,
                diffs.p99, diffs.p50 / ZVChannelBridge::pumpPeriodMs);
    std::printf("  widget click -> peer's receipt         p50 %8.3f  p99 %8.3f  (p50 %.1f echo round trips)\n",
                clicks.p50, clicks.p99, echo.p50 > 0 ? clicks.p50 / echo.p50 : 0.0);
    client.exited();
    return 0;
}
