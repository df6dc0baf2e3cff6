// Cost of one animation frame of the lamp, printed as a ratio to a baseline measured in the same run:
// scaling the lamp's layer pictures from the bundle to the painted square with the same averaging
// filter and drawing them, as a paint without the lamp's per-size copies of its layers would have to
// on every frame. (Letting the painter sample the large pictures directly would alias.) The spot's
// layers are the largest (1280 pixels).
#include "ZVKLight.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const int frames = 60;
const int rounds = 15;

// Median over the rounds of the time of all frames, in microseconds.
double median(const std::function<void(int)>& frame)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < frames; ++i)
            frame(i);
        times.push_back(timer.nsecsElapsed() / 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    for (const auto& set : {std::make_pair(ZVKLight::Bulb, "bulb"), std::make_pair(ZVKLight::Spot, "spot")}) {
        ZVKLight light;
        light.setIconType(set.first);
        light.resize(320, 320);
        QImage target(light.size(), QImage::Format_ARGB32_Premultiplied);

        const double lamp = median([&](int i) {
            light.setProperty("h__anim", 100.0 * i / frames);
            light.render(&target);
        });

        const QString base = QString(":/icons/light_%1").arg(set.second);
        std::vector<QImage> layers;
        for (const char* suffix : {"_0.png", "_100.png", "_w.png", "_h.png"}) {
            const QImage layer(base + suffix);
            if (!layer.isNull())
                layers.push_back(layer);
        }
        // The square that the lamp paints its picture into at this size.
        const QRect square(-92, -92, 184, 184);
        const double scaling = median([&](int i) {
            QPainter p(&target);
            p.translate(160, 160);
            for (const QImage& layer : layers) {
                p.setOpacity(0.25 + 0.75 * i / frames);
                p.drawImage(square, layer.scaled(square.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            }
        });
        std::printf("%s: a frame of the lamp / scaling and drawing its layers alone: %.3f\n", set.second,
                    lamp / scaling);
    }
    return 0;
}
