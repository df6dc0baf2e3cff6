// Cost of the bundle check on a bundle of 3000 small icons (nine in ten PNG, one in ten SVG), printed as
// ratios to reading every file of the registered bundle once and to decoding every icon once, all measured
// in the same run: medians of the rounds with the fastest and slowest beside them.
#include "BenchSpread.h"
#include "CheckBundles.h"
#include "ZV_rcc_check.h"

#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QResource>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

const int iconCount = 3000;
const int rounds = 7;

QByteArray pngIcon(int i)
{
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromHsv(i % 360, 200, 220));
    p.drawEllipse(QRectF(4, 4, 40 - i % 20, 40));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

QByteArray svgIcon(int i)
{
    return QString("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\"><circle cx=\"24\" "
                   "cy=\"24\" r=\"%1\" fill=\"#%2\"/></svg>\n")
        .arg(8 + i % 16)
        .arg(i * 4099 % 0xffffff, 6, 16, QChar('0'))
        .toUtf8();
}

BenchSpread timed(const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return BenchSpread::of(ms);
}

void forEachFile(const std::function<void(const QString&)>& use)
{
    QDirIterator it(":/icons", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        use(it.next());
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    BundleFiles files;
    for (int i = 0; i < iconCount; ++i)
        files << (i % 10 == 9 ? qMakePair(QString("icons/%1.svg").arg(i), svgIcon(i))
                              : qMakePair(QString("icons/%1.png").arg(i), pngIcon(i)));
    const QByteArray bundle = compiledBundle(files);
    if (bundle.isEmpty() || !checkRccBundle(bundle)) {
        std::fprintf(stderr, "the bundle was not made, or the check refuses it\n");
        return 1;
    }
    QResource::registerResource(reinterpret_cast<const uchar*>(bundle.constData()));

    volatile qint64 sink = 0;
    const BenchSpread check = timed([&] { sink = sink + checkRccBundle(bundle); });
    const BenchSpread read =
        timed([&] { forEachFile([&](const QString& path) { sink = sink + readFile(path).size(); }); });
    const BenchSpread decode =
        timed([&] { forEachFile([&](const QString& path) { sink = sink + QImage(path).width(); }); });
    QResource::unregisterResource(reinterpret_cast<const uchar*>(bundle.constData()));

    std::printf("bundle of %d icons, %d bytes\n", iconCount, int(bundle.size()));
    std::printf("check                 %8.1f ms (%.1f .. %.1f)\n", check.median, check.low, check.high);
    std::printf("read every file       %8.1f ms (%.1f .. %.1f)\n", read.median, read.low, read.high);
    std::printf("decode every icon     %8.1f ms (%.1f .. %.1f)\n", decode.median, decode.low, decode.high);
    std::printf("check / read          %8.2f\n", check.median / read.median);
    std::printf("check / decode        %8.2f\n", check.median / decode.median);
    return 0;
}
