// 100,000 points streamed into a Graphic in batches of 1,000, with one fit and redraw per batch, printed as
// a ratio to the same points handed to a bare QwtPlotCurve with setSamples and a replot per batch; and the
// same into a Graphic whose history keeps the newest 20,000 in x, so that points are trimmed as they come.
// All plots are shown at the same size and paint every redraw. Run with QT_QPA_PLATFORM=offscreen.
#include "BenchSpread.h"
#include "Graphic.h"

#include <QApplication>
#include <QElapsedTimer>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const int pointCount = 100000;
const int batchSize = 1000;
const int rounds = 5;
// In x, which grows by 0.01 a point: the newest 20,000 points.
const double trimmedHistory = 200.0;

QVector<QPointF> makePoints()
{
    QVector<QPointF> points;
    points.reserve(pointCount);
    for (int i = 0; i < pointCount; ++i)
        points.append(QPointF(i * 0.01, std::sin(i * 0.001) * 50 + std::sin(i * 0.37) * 3));
    return points;
}

// Repaints the canvas now, so that each redraw is paid inside the measurement.
void paintNow(QWidget* canvas)
{
    canvas->repaint();
}

double intoGraphic(const QVector<QPointF>& points, double history)
{
    Graphic graphic;
    graphic.resize(800, 480);
    graphic.setGraphicsCount(1);
    graphic.setHistorySize(history);
    graphic.show();
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    for (int start = 0; start < pointCount; start += batchSize) {
        for (int i = start; i < start + batchSize; ++i)
            graphic.addPoint(points.at(i), 0, false);
        graphic.findGraphicsRect();
        graphic.update(false);
        paintNow(graphic.canvas());
    }
    return timer.nsecsElapsed() / 1e6;
}

double intoBareCurve(const QVector<QPointF>& points)
{
    QwtPlot plot;
    plot.resize(800, 480);
    auto* curve = new QwtPlotCurve;
    curve->attach(&plot);
    plot.show();
    QCoreApplication::processEvents();
    QVector<QPointF> shown;
    QElapsedTimer timer;
    timer.start();
    for (int start = 0; start < pointCount; start += batchSize) {
        shown += points.mid(start, batchSize);
        curve->setSamples(shown);
        plot.replot();
        paintNow(plot.canvas());
    }
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QVector<QPointF> points = makePoints();
    std::vector<double> graphic, trimmed, bare;
    for (int r = 0; r < rounds; ++r) {
        bare.push_back(intoBareCurve(points));
        graphic.push_back(intoGraphic(points, 0.0));
        trimmed.push_back(intoGraphic(points, trimmedHistory));
    }
    const BenchSpread g = BenchSpread::of(graphic), t = BenchSpread::of(trimmed), b = BenchSpread::of(bare);
    std::printf("%d points in batches of %d, one redraw per batch, median of %d rounds (low-high)\n", pointCount,
                batchSize, rounds);
    std::printf("bare QwtPlotCurve::setSamples:        %.1f ms (%.1f-%.1f) (baseline 1.00)\n", b.median, b.low, b.high);
    std::printf("Graphic::addPoint:                    %.1f ms (%.1f-%.1f) (ratio %.2f)\n", g.median, g.low, g.high,
                g.median / b.median);
    std::printf("Graphic::addPoint, newest 20,000 kept: %.1f ms (%.1f-%.1f) (ratio %.2f)\n", t.median, t.low, t.high,
                t.median / b.median);
    return 0;
}
