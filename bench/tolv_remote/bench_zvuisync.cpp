// Cost of setObjectList and applyDiff on shown forms of 1,000 and 10,000 synchronised widgets, grouped
// under several parents, each operation followed by the delivery of the events it posted (repaints), as
// in a real form. Each figure is a ratio to property writes done directly with QObject::setProperty on an
// unsynchronised copy of the form, measured in the same run: medians of seven rounds with their spread.
// setObjectList reads every synchronised property of every widget, so its baseline sets every one of
// them once (to the value it has); beside it, the baseline of one property per widget that applyDiff
// is measured against, and what Qt itself spends on the hash property and the signal connections that
// setObjectList makes (most of the fresh memory it touches).
#include "BenchSpread.h"
#include "SyncWire.h"
#include "ZVUISync.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QHash>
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

const int rounds = 7;
const int perGroup = 50;

// One property write per widget: the widget, the property and two values to alternate between.
struct Write {
    QWidget* widget;
    const char* property;
    QVariant values[2];
};

// A shown window holding framed groups of widgets, the groups in rows of three.
class Form {
public:
    explicit Form(int widgetCount)
    {
        root.resize(1280, 800);
        QFrame* group = nullptr;
        for (int i = 0; i < widgetCount; ++i) {
            if (i % perGroup == 0) {
                const int g = i / perGroup;
                group = new QFrame(&root);
                group->setObjectName(QString("group%1").arg(g));
                group->setGeometry(10 + (g % 3) * 420, 10 + (g / 3) * 90, 410, 85);
            }
            QWidget* widget = nullptr;
            switch (i % 4) {
            case 0:
                widget = new QSlider(Qt::Horizontal, group);
                writes.push_back({widget, "value", {10, 20}});
                break;
            case 1:
                widget = new QCheckBox(group);
                writes.push_back({widget, "checked", {true, false}});
                break;
            case 2:
                widget = new QLineEdit(group);
                writes.push_back({widget, "text", {QString("on"), QString("off")}});
                break;
            default:
                widget = new QSpinBox(group);
                writes.push_back({widget, "value", {30, 40}});
                break;
            }
            const int place = i % perGroup;
            widget->setGeometry(5 + (place % 10) * 40, 5 + (place / 10) * 16, 38, 15);
            widget->setObjectName(QString("w%1").arg(i));
            objects.append(widget);
        }
        root.show();
        QApplication::processEvents();
    }

    QWidget root;
    QList<QObject*> objects;
    std::vector<Write> writes;
};

// A diff of every write with the values of the given phase.
QByteArray phaseDiff(const std::vector<Write>& writes, int phase)
{
    QVector<DiffRecord> records;
    for (const Write& write : writes)
        records.append({write.widget, properties({{write.property, write.values[phase]}})});
    return diffOf(records);
}

// Microseconds of one round, the events it posted delivered.
double timeOf(const std::function<void()>& round)
{
    QElapsedTimer timer;
    timer.start();
    round();
    QApplication::processEvents();
    return timer.nsecsElapsed() / 1000.0;
}

// Microseconds of each round; each round is told its number.
BenchSpread timed(int count, const std::function<void(int)>& round)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back(timeOf([&] { round(i); }));
    return BenchSpread::of(times);
}

// Rounds of several operations taken in turn, so that a machine whose load changes meanwhile weighs on
// each of them alike: one spread per operation.
std::vector<BenchSpread> timedInTurn(int count, const std::vector<std::function<void(int)>>& operations)
{
    std::vector<std::vector<double>> times(operations.size());
    for (int i = 0; i < count; ++i)
        for (size_t k = 0; k < operations.size(); ++k)
            times[k].push_back(timeOf([&] { operations[k](i); }));
    std::vector<BenchSpread> spreads;
    for (const std::vector<double>& t : times)
        spreads.push_back(BenchSpread::of(t));
    return spreads;
}

void report(const char* what, const BenchSpread& measured, const char* baseline, const BenchSpread& direct)
{
    std::printf("  %-28s %10.1f us (%8.1f-%8.1f)   %-34s %10.1f us (%8.1f-%8.1f)   ratio %7.2f\n", what,
                measured.median, measured.low, measured.high, baseline, direct.median, direct.low, direct.high,
                measured.median / direct.median);
}

void formOf(int widgetCount)
{
    std::printf("\n%d widgets in groups of %d, events delivered after each round\n", widgetCount, perGroup);
    // setObjectList on fresh forms: a form's signals are connected once, so every round gets its own.
    {
        std::vector<std::unique_ptr<Form>> forms;
        std::vector<std::unique_ptr<Form>> bareForms;
        for (int i = 0; i < rounds; ++i) {
            forms.push_back(std::make_unique<Form>(widgetCount));
            bareForms.push_back(std::make_unique<Form>(widgetCount));
        }
        ZVUISync sync;
        sync.setObjectList(Form(perGroup).objects); // the per-class tables are built once per class

        // The synchronised properties of the form's four classes, written back with their current values.
        const QMap<QString, QList<const char*>> rows = {
            {"QSlider", {"enabled", "value", "minimum", "maximum", "singleStep"}},
            {"QSpinBox", {"enabled", "value", "minimum", "maximum", "singleStep"}},
            {"QCheckBox", {"enabled", "text", "iconSize", "checkable", "checked"}},
            {"QLineEdit", {"enabled", "styleSheet", "text"}}};
        Form plain(widgetCount);
        std::vector<std::pair<QObject*, const char*>> everyProperty;
        for (QObject* object : plain.objects) {
            for (const char* name : rows.value(object->metaObject()->className()))
                everyProperty.emplace_back(object, name);
        }
        // What Qt itself spends on the same work: the hash property and a connection per forwarded signal,
        // made directly on a fresh copy of the form (to a synchroniser that forwards nothing).
        const QMap<QString, QList<const char*>> forwarded = {
            {"QSlider", {"valueChanged(int)"}},
            {"QSpinBox", {"valueChanged(int)"}},
            {"QCheckBox", {"pressed()", "released()", "toggled(bool)"}},
            {"QLineEdit", {"textChanged(QString)", "textEdited(QString)", "returnPressed()", "editingFinished()"}}};
        ZVUISync idle;
        const QMap<QByteArray, int> slotOf = {
            {"", ZVUISync::staticMetaObject.indexOfMethod("signalVoid()")},
            {"int", ZVUISync::staticMetaObject.indexOfMethod("signalInt(int)")},
            {"bool", ZVUISync::staticMetaObject.indexOfMethod("signalBool(bool)")},
            {"QString", ZVUISync::staticMetaObject.indexOfMethod("signalQString(QString)")}};
        // The signal and slot indexes of each class, worked out before the rounds as the synchroniser
        // works them out once per class; highest signal first, as it connects them.
        QHash<const QMetaObject*, QVector<QPair<int, int>>> connectionsOf;
        for (QObject* object : bareForms.front()->objects) {
            const QMetaObject* meta = object->metaObject();
            if (connectionsOf.contains(meta))
                continue;
            QVector<QPair<int, int>>& pairs = connectionsOf[meta];
            for (const char* signal : forwarded.value(meta->className())) {
                const QByteArray signature(signal);
                const QByteArray argument = signature.mid(signature.indexOf('(') + 1).chopped(1);
                pairs.append(qMakePair(meta->indexOfSignal(signal), slotOf.value(argument)));
            }
            std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        }
        const auto bare = [&](int i) {
            for (QObject* object : bareForms[size_t(i)]->objects) {
                object->setProperty("_zvk_hash_", objectHashOf(object));
                for (const auto& pair : connectionsOf.value(object->metaObject()))
                    QMetaObject::connect(object, pair.first, &idle, pair.second, Qt::DirectConnection);
            }
        };
        const std::vector<BenchSpread> spreads =
            timedInTurn(rounds,
                        {[&](int i) { sync.setObjectList(forms[size_t(i)]->objects); }, bare,
                         [&](int) {
                             for (const auto& write : everyProperty)
                                 write.first->setProperty(write.second, write.first->property(write.second));
                         },
                         [&](int i) {
                             for (const Write& write : plain.writes)
                                 write.widget->setProperty(write.property, write.values[i % 2]);
                         }});
        char baseline[64];
        std::snprintf(baseline, sizeof baseline, "setProperty of its %d properties", int(everyProperty.size()));
        report("setObjectList", spreads[0], baseline, spreads[2]);
        report("setObjectList", spreads[0], "setProperty on all widgets", spreads[3]);
        report("setObjectList", spreads[0], "hash property and connections", spreads[1]);
    }

    Form synchronised(widgetCount);
    Form plain(widgetCount);
    ZVUISync sync;
    sync.setObjectList(synchronised.objects);
    const QByteArray allDiffs[2] = {phaseDiff(synchronised.writes, 0), phaseDiff(synchronised.writes, 1)};
    const std::vector<Write> one(synchronised.writes.begin(), synchronised.writes.begin() + 1);
    const QByteArray oneDiffs[2] = {phaseDiff(one, 0), phaseDiff(one, 1)};

    const BenchSpread applyAll = timed(rounds, [&](int i) { sync.applyDiff(allDiffs[i % 2]); });
    const BenchSpread directAll = timed(rounds, [&](int i) {
        for (const Write& write : plain.writes)
            write.widget->setProperty(write.property, write.values[i % 2]);
    });
    report("applyDiff of all widgets", applyAll, "setProperty on all widgets", directAll);

    // A single write is short: each round repeats it, alternating its values, and the figure is per write.
    const int repeats = 200;
    const auto perWrite = [](BenchSpread s) {
        s.median /= repeats;
        s.low /= repeats;
        s.high /= repeats;
        return s;
    };
    const BenchSpread applyOne = perWrite(timed(rounds, [&](int) {
        for (int r = 0; r < repeats; ++r) {
            sync.applyDiff(oneDiffs[r % 2]);
            QApplication::processEvents();
        }
    }));
    const BenchSpread directOne = perWrite(timed(rounds, [&](int) {
        const Write& write = plain.writes.front();
        for (int r = 0; r < repeats; ++r) {
            write.widget->setProperty(write.property, write.values[r % 2]);
            QApplication::processEvents();
        }
    }));
    report("applyDiff of one widget", applyOne, "setProperty on one widget", directOne);
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    formOf(1000);
    formOf(10000);
    return 0;
}
