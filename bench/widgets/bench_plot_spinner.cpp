// CPU that a plot of 2 x 20,000 points costs while it waits with its loading spinner turning, printed as a
// ratio to the same plot idle (complete, nothing turning) measured in the same run; beside it the same plot
// redrawn whole every 25 ms, as the spinner once turned it. Each state runs the event loop for one second of
// wall time at 800 x 480, offscreen unless a platform is named; CPU is the process's (user and system),
// given as a share of one core. Median of the rounds, lowest and highest beside it.
#include "BenchSpread.h"
#include "PanelBenchApplication.h"
#include "ZVKGraphic.h"

#include <QEventLoop>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

const int pointsPerCurve = 20000;
const int rounds = 5;
const int windowMs = 1000;

// A shown plot holding the points, its spinner turning unless complete.
void fill(ZVKGraphic& plot, bool complete)
{
    plot.reset();
    for (int i = 0; i < pointsPerCurve; ++i) {
        plot.addPoint(QPointF(i, 50 + 20 * std::sin(i * 0.002) + 3 * std::sin(i * 0.37)), 0, false);
        plot.addPoint(QPointF(i, 30 + 10 * std::cos(i * 0.003)), 1, false);
    }
    plot.findGraphicsRect(0, 0, 0, 0);
    plot.update(false);
    if (complete) {
        plot.graphicDone("t1");
        plot.graphicDone("t2");
    }
}

// Share of one core the process used while the event loop ran for the window.
double coreShare(const std::function<void()>& during = {})
{
    QTimer extra;
    if (during) {
        QObject::connect(&extra, &QTimer::timeout, during);
        extra.start(25);
    }
    QEventLoop loop;
    QTimer::singleShot(windowMs, &loop, &QEventLoop::quit);
    const std::clock_t start = std::clock();
    loop.exec();
    return double(std::clock() - start) / CLOCKS_PER_SEC / (windowMs / 1000.0);
}

void print(const char* what, const BenchSpread& s, const BenchSpread& idle)
{
    std::printf("%-48s %6.2f %% of a core (%.2f-%.2f)  ratio %.1f\n", what, 100 * s.median, 100 * s.low, 100 * s.high,
                s.median / idle.median);
}

} // namespace

int main(int argc, char** argv)
{
    PanelBenchApplication app(argc, argv);
    ZVKGraphic plot;
    plot.setVariables({"t1=Boiler", "t2=Return"});
    plot.resize(800, 480);
    plot.show();
    QCoreApplication::processEvents();

    std::vector<double> idle, spinning, wholeRedraw;
    for (int r = 0; r < rounds; ++r) {
        fill(plot, true);
        coreShare(); // the last tick and redraw of the completed spinner settle
        idle.push_back(coreShare());
        fill(plot, false);
        spinning.push_back(coreShare());
        fill(plot, true);
        coreShare();
        wholeRedraw.push_back(coreShare([&plot] { plot.update(false); }));
    }
    const BenchSpread i = BenchSpread::of(idle);
    std::printf("a plot of 2 x %d points at 800 x 480, %d ms per state, median of %d rounds (low-high)\n",
                pointsPerCurve, windowMs, rounds);
    print("idle (baseline)", i, i);
    print("waiting, spinner turning", BenchSpread::of(spinning), i);
    print("whole plot redrawn every 25 ms (for comparison)", BenchSpread::of(wholeRedraw), i);
    return 0;
}
