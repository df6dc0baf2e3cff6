// Resident memory of the panel while a 200 MiB update package downloads from the peer program, which runs
// as a process of its own so that only the panel's memory is counted. Printed beside the memory that one
// copy of the package takes in the same process, measured in the same run: the download should hold the
// package about once (the frame being received, deciphered in place and handed on without copies).
// Run inside a loopback-only namespace: scripts/testenv.sh --net build/bin/bench_package_memory
#include "PIOwnFileAccess.h"
#include "PanelBenchApplication.h"
#include "RemoteClient.h"
#include "ResidentMemory.h"
#include "ZVKUiLoader.h"
#include "ZVMainWindow.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>

namespace {

constexpr qint64 packageSize = 200LL << 20;

double mib(qint64 kib)
{
    return kib / 1024.0;
}

// What one copy of the package adds to the resident set.
qint64 oneCopyKiB()
{
    resetPeakResident();
    const qint64 before = residentKiB();
    {
        QByteArray copy(int(packageSize), '\x5a');
        copy[int(packageSize) - 1] = '\x01';
    }
    return peakResidentKiB() - before;
}

} // namespace

int main(int argc, char** argv)
{
    PanelBenchApplication app(argc, argv);

    // A package of 200 MiB on disk for the peer program to serve.
    QTemporaryDir dir;
    const QString packagePath = dir.filePath("package.deb");
    QFile package(packagePath);
    if (!package.open(QIODevice::WriteOnly) || !package.resize(packageSize)) {
        std::fprintf(stderr, "cannot lay out the package\n");
        return 1;
    }
    package.close();
    QProcess peer;
    peer.start(ZV_PEER_PROGRAM, {"--package", packagePath, "--package-name", "ZVK_Tolv_remote_0.4.4_Linux_x86_64.deb"});
    if (!QTest::qWaitFor([&] { return peer.readAllStandardOutput().contains("listening on"); }, 20000)) {
        std::fprintf(stderr, "the peer program did not start\n");
        return 1;
    }

    ZVMainWindow window;
    RemoteClient client(&window);
    window.resize(800, 480);
    window.show();
    client.connectRequest("127.0.0.1", true);
    if (!QTest::qWaitFor([&] { return window.formLoader() && !window.formLoader()->objects.isEmpty(); }, 20000)) {
        std::fprintf(stderr, "the form was not shown\n");
        return 1;
    }
    QTest::qWait(500);

    const qint64 copy = oneCopyKiB();
    QSignalSpy ready(&client, &RemoteClient::packageReady);
    const qint64 before = residentKiB();
    resetPeakResident();
    client.packageRequest();
    if (!QTest::qWaitFor([&] { return ready.count() == 1; }, 120000)) {
        std::fprintf(stderr, "the package did not arrive\n");
        return 1;
    }
    const qint64 peak = peakResidentKiB();
    QTest::qWait(500);
    const qint64 after = residentKiB();
    qint64 stored = 0;
    {
        // The package folder is the panel's own while its form is shown.
        const PIOwnFileAccess access;
        stored = QFileInfo(ready[0][0].toString()).size();
    }
    peer.terminate();
    peer.waitForFinished(20000);

    std::printf("package of %.0f MiB (%s whole on disk):\n", double(packageSize >> 20),
                stored == packageSize ? "stored" : "NOT stored");
    std::printf("  one copy of it in memory             %8.1f MiB\n", mib(copy));
    std::printf("  resident before the download         %8.1f MiB\n", mib(before));
    std::printf("  peak growth while it downloads       %8.1f MiB  (%.2f copies)\n", mib(peak - before),
                double(peak - before) / double(copy));
    std::printf("  left over after it was stored        %8.1f MiB\n", mib(after - before));
    return stored == packageSize ? 0 : 1;
}
