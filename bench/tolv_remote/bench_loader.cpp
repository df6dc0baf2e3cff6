// Cost of building a generated form of 500 widgets with the form loader and handing its objects to the
// synchroniser, printed as a ratio to plain QUiLoader building the same form text in the same run, medians
// of the rounds with the fastest and slowest beside them. Plain QUiLoader makes the base class that the form
// declares for each of the system's own classes. The check and rewrite the loader passes a form through
// before Qt reads it is also timed alone.
#include "BenchSpread.h"
#include "ZVKUiLoader.h"
#include "ZVUISync.h"
#include "ZV_form_guard.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QLabel>
#include <QUiLoader>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const int widgetCount = 500;
const int rounds = 21;

struct Kind {
    const char* className;
    const char* inside;
};

// A mix as a server's form has it: mostly labels, buttons and value widgets, a few plots.
const Kind kinds[] = {
    {"QLabel", "<property name=\"text\"><string>Boiler</string></property>"},
    {"QPushButton",
     "<property name=\"text\"><string>Start</string></property><property name=\"iconSize\"><size>"
     "<width>16</width><height>16</height></size></property>"},
    {"QSlider", "<property name=\"orientation\"><enum>Qt::Horizontal</enum></property>"},
    {"QCheckBox", "<property name=\"text\"><string>Pump</string></property>"},
    {"QSpinBox", "<property name=\"maximum\"><number>100</number></property>"},
    {"QLineEdit", ""},
    {"ZVKButton", "<property name=\"text\"><string>Light</string></property>"},
    {"ZVKSlider", "<property name=\"maximum\"><double>100</double></property>"},
    {"ZVKSwitch", ""},
    {"QDoubleSpinBox", ""},
};

// With ownClasses false, only Qt's classes: what the loader itself adds to Qt's loader.
QByteArray generatedForm(bool ownClasses)
{
    QString items;
    for (int i = 0; i < widgetCount; ++i) {
        // Every fiftieth widget is a plot of two variables, one of them shared by all plots.
        const bool plot = ownClasses && i % 50 == 49;
        const Kind& kind = kinds[ownClasses ? i % (sizeof kinds / sizeof kinds[0]) : i % 6];
        const QString className = plot ? "ZVKGraphic" : kind.className;
        const QString inside = plot ? QString("<property name=\"variables\"><stringlist><string>t%1</string>"
                                              "<string>shared</string></stringlist></property>")
                                          .arg(i)
                                    : QString(kind.inside);
        items += QString("<item row=\"%1\" column=\"%2\"><widget class=\"%3\" name=\"w%4\">%5</widget></item>")
                     .arg(i / 10)
                     .arg(i % 10)
                     .arg(className)
                     .arg(i)
                     .arg(inside);
    }
    const QString custom = "<customwidgets>"
                           "<customwidget><class>ZVKButton</class><extends>QToolButton</extends></customwidget>"
                           "<customwidget><class>ZVKSlider</class><extends>QWidget</extends></customwidget>"
                           "<customwidget><class>ZVKSwitch</class><extends>QAbstractButton</extends></customwidget>"
                           "<customwidget><class>ZVKGraphic</class><extends>QFrame</extends></customwidget>"
                           "</customwidgets>";
    return QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ui version=\"4.0\"><class>Form</class>"
                   "<widget class=\"QWidget\" name=\"Form\"><layout class=\"QGridLayout\" name=\"grid\">%1</layout>"
                   "</widget>%2</ui>")
        .arg(items, custom)
        .toUtf8();
}

// The rounds' times in milliseconds; only what the round times itself counts.
BenchSpread milliseconds(const std::function<double()>& round)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
        times.push_back(round());
    return BenchSpread::of(times);
}

QWidget* loadWith(QUiLoader& loader, const QByteArray& text)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    return loader.load(&buffer, nullptr);
}

QWidget* loadWith(ZVKUiLoader& loader, const QByteArray& text)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    return loader.load(&buffer, nullptr);
}

struct Timings {
    BenchSpread plain, loading, loadingAndSync, guard;
    int made, recorded;
};

Timings measure(const QByteArray& text)
{
    Timings t{};
    t.plain = milliseconds([&] {
        QUiLoader loader;
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QWidget> form(loadWith(loader, text));
        const double ms = timer.nsecsElapsed() / 1e6;
        t.made = form->findChildren<QWidget*>().size() + 1;
        return ms;
    });
    t.loading = milliseconds([&] {
        ZVKUiLoader loader;
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QWidget> form(loadWith(loader, text));
        const double ms = timer.nsecsElapsed() / 1e6;
        t.recorded = loader.objects.size();
        return ms;
    });
    ZVUISync sync;
    t.loadingAndSync = milliseconds([&] {
        ZVKUiLoader loader;
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QWidget> form(loadWith(loader, text));
        sync.setObjectList(loader.objects);
        const double ms = timer.nsecsElapsed() / 1e6;
        sync.reset();
        return ms;
    });
    // The loader resolves the classes a form names; here the label's row stands for them all.
    t.guard = milliseconds([&] {
        QElapsedTimer timer;
        timer.start();
        const GuardedForm guarded = guardForm(text, [](const QString&) { return &QLabel::staticMetaObject; });
        const double ms = timer.nsecsElapsed() / 1e6;
        return guarded.text.isEmpty() ? -1.0 : ms;
    });
    return t;
}

void line(const char* what, const BenchSpread& s, const BenchSpread& baseline)
{
    std::printf("  %-46s %9.2f ms (%.2f .. %.2f)", what, s.median, s.low, s.high);
    if (&s != &baseline)
        std::printf("   ratio %6.2f", s.median / baseline.median);
    std::printf("\n");
}

void report(const char* title, const Timings& t)
{
    std::printf("%s: %d widgets recorded by the form loader, %d in plain QUiLoader's form (with inner ones); "
                "median of %d rounds (fastest .. slowest)\n",
                title, t.recorded, t.made, rounds);
    line("plain QUiLoader::load (baseline)", t.plain, t.plain);
    line("ZVKUiLoader::load", t.loading, t.plain);
    line("ZVKUiLoader::load + ZVUISync::setObjectList", t.loadingAndSync, t.plain);
    line("of which guardForm (check and rewrite)", t.guard, t.plain);
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
    QApplication app(argc, argv);
    // The system's own widgets, which plain QUiLoader builds as their light base classes.
    report("500 widgets, four in ten of the system's own classes, ten of them plots", measure(generatedForm(true)));
    // Qt's classes only: the loader's own share (recording, icon scaling, plot index).
    report("500 widgets of Qt's classes only", measure(generatedForm(false)));
    return 0;
}
