// Cost of setObjectList and applyDiff on a form of 1,000 synchronised widgets, each printed as a ratio to
// the same property writes done directly with QObject::setProperty on an unsynchronised copy of the form.
#include "ZVUISync.h"

#include "PIString.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMap>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const int widgetCount = 1000;
const int rounds = 41;

// One property write per widget: the widget, the property and two values to alternate between.
struct Write {
    QWidget* widget;
    const char* property;
    QVariant values[2];
};

class Form {
public:
    Form()
    {
        for (int i = 0; i < widgetCount; ++i) {
            QWidget* widget = nullptr;
            switch (i % 4) {
            case 0:
                widget = new QSlider(&root);
                writes.push_back({widget, "value", {10, 20}});
                break;
            case 1:
                widget = new QCheckBox(&root);
                writes.push_back({widget, "checked", {true, false}});
                break;
            case 2:
                widget = new QLineEdit(&root);
                writes.push_back({widget, "text", {QString("on"), QString("off")}});
                break;
            default:
                widget = new QSpinBox(&root);
                writes.push_back({widget, "value", {30, 40}});
                break;
            }
            widget->setObjectName(QString("w%1").arg(i));
            objects.append(widget);
        }
    }

    QWidget root;
    QList<QObject*> objects;
    std::vector<Write> writes;
};

quint32 objectHash(const QObject* object)
{
    return PIString(object->objectName()).hash() ^ PIString(object->metaObject()->className()).hash();
}

QByteArray diffOf(const std::vector<Write>& writes, int phase)
{
    ZVUISync::PropertyDiff diff;
    for (const Write& write : writes)
        diff[objectHash(write.widget)].append(qMakePair(PIString(write.property).hash(), write.values[phase]));
    return ZVUISync::serialize(diff);
}

// Median of the rounds, in microseconds; each round is told its number.
double medianMicroseconds(const std::function<void(int)>& round)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        round(i);
        times.push_back(timer.nsecsElapsed() / 1000.0);
    }
    std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
    return times[rounds / 2];
}

void report(const char* what, double measured, const char* baseline, double direct)
{
    std::printf("%-44s %10.1f us   %-44s %10.1f us   ratio %7.2f\n", what, measured, baseline, direct,
                measured / direct);
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // setObjectList on fresh forms: a form's signals are connected once, so every round gets its own.
    {
        std::vector<std::unique_ptr<Form>> forms;
        for (int i = 0; i < rounds; ++i)
            forms.push_back(std::make_unique<Form>());
        ZVUISync sync;
        sync.setObjectList(Form().objects); // the per-class maps are built once per class, not per form
        const double listing = medianMicroseconds([&](int i) { sync.setObjectList(forms[i]->objects); });

        // The synchronised properties of the form's four classes, written back with their current values.
        const QMap<QString, QList<const char*>> rows = {
            {"QSlider", {"enabled", "value", "minimum", "maximum", "singleStep"}},
            {"QSpinBox", {"enabled", "value", "minimum", "maximum", "singleStep"}},
            {"QCheckBox", {"enabled", "text", "iconSize", "checkable", "checked"}},
            {"QLineEdit", {"enabled", "styleSheet", "text"}}};
        Form plain;
        std::vector<std::pair<QObject*, const char*>> everyProperty;
        for (QObject* object : plain.objects) {
            for (const char* name : rows.value(object->metaObject()->className()))
                everyProperty.emplace_back(object, name);
        }
        const int propertyCount = int(everyProperty.size());
        const double direct = medianMicroseconds([&](int) {
            for (const auto& write : everyProperty)
                write.first->setProperty(write.second, write.first->property(write.second));
        });
        char baseline[64];
        std::snprintf(baseline, sizeof baseline, "setProperty of its %d properties as they are", propertyCount);
        report("setObjectList, 1000 widgets", listing, baseline, direct);
    }

    Form synchronised;
    Form plain;
    ZVUISync sync;
    sync.setObjectList(synchronised.objects);
    const QByteArray allDiffs[2] = {diffOf(synchronised.writes, 0), diffOf(synchronised.writes, 1)};
    const std::vector<Write> one(synchronised.writes.begin(), synchronised.writes.begin() + 1);
    const QByteArray oneDiffs[2] = {diffOf(one, 0), diffOf(one, 1)};

    const double applyAll = medianMicroseconds([&](int i) { sync.applyDiff(allDiffs[i % 2]); });
    const double directAll = medianMicroseconds([&](int i) {
        for (const Write& write : plain.writes)
            write.widget->setProperty(write.property, write.values[i % 2]);
    });
    report("applyDiff touching all 1000 widgets", applyAll, "setProperty on all 1000 widgets", directAll);

    const double applyOne = medianMicroseconds([&](int i) { sync.applyDiff(oneDiffs[i % 2]); });
    const double directOne = medianMicroseconds([&](int i) {
        const Write& write = plain.writes.front();
        write.widget->setProperty(write.property, write.values[i % 2]);
    });
    report("applyDiff touching one widget", applyOne, "setProperty on one widget", directOne);

    // Nothing is pending from the diffs: they were applied without echo.
    return 0;
}
