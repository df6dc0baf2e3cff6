// Cost of building a generated form of 500 widgets with the form loader and handing its objects to the
// synchroniser, printed as a ratio to plain QUiLoader building the same form text in the same run. Plain
// QUiLoader makes the base class that the form declares for each of the system's own classes.
#include "ZVKUiLoader.h"
#include "ZVUISync.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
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

// Median of the rounds, in milliseconds; only what the round times itself counts.
double medianMilliseconds(const std::function<double()>& round)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
        times.push_back(round());
    std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
    return times[rounds / 2];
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
    double plain, loading, loadingAndSync;
    int made, recorded;
};

Timings measure(const QByteArray& text)
{
    Timings t{};
    t.plain = medianMilliseconds([&] {
        QUiLoader loader;
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QWidget> form(loadWith(loader, text));
        const double ms = timer.nsecsElapsed() / 1e6;
        t.made = form->findChildren<QWidget*>().size() + 1;
        return ms;
    });
    t.loading = medianMilliseconds([&] {
        ZVKUiLoader loader;
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QWidget> form(loadWith(loader, text));
        const double ms = timer.nsecsElapsed() / 1e6;
        t.recorded = loader.objects.size();
        return ms;
    });
    ZVUISync sync;
    t.loadingAndSync = medianMilliseconds([&] {
        ZVKUiLoader loader;
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QWidget> form(loadWith(loader, text));
        sync.setObjectList(loader.objects);
        const double ms = timer.nsecsElapsed() / 1e6;
        sync.reset();
        return ms;
    });
    return t;
}

void report(const char* title, const Timings& t)
{
    std::printf("%s: %d widgets recorded by the form loader, %d in plain QUiLoader's form (with inner ones)\n", title,
                t.recorded, t.made);
    std::printf("  %-46s %9.2f ms\n", "plain QUiLoader::load (baseline)", t.plain);
    std::printf("  %-46s %9.2f ms   ratio %6.2f\n", "ZVKUiLoader::load", t.loading, t.loading / t.plain);
    std::printf("  %-46s %9.2f ms   ratio %6.2f\n", "ZVKUiLoader::load + ZVUISync::setObjectList", t.loadingAndSync,
                t.loadingAndSync / t.plain);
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
