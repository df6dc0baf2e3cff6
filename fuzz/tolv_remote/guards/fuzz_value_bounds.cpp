// Builds forms of values whose cost grows with them, as the input chooses: a widget class of those the loader
// makes, some of the properties of size, count, number or text type its meta-object declares, each given an
// extreme value or a number the input spells; table headers, items and a grid's place and span repeated or
// stretched; style sheet lengths. Each form is built, shown in a window and painted; then a diff sets the
// same kinds of values on the widget, and the window is painted again. A build or a diff that holds the Qt
// thread past holdLimitMs, or grows the resident set by more than growthLimitMiB, ends the run.
#include "ExtremeValues.h"
#include "FormText.h"
#include "FuzzApplication.h"
#include "FuzzChoices.h"
#include "ResidentMemory.h"
#include "ZVKUiLoader.h"
#include "ZVUISync.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QMetaProperty>
#include <QVBoxLayout>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The fuzz build runs under the sanitizers, several times slower, its freed blocks kept in quarantine.
constexpr qint64 holdLimitMs = 4000;
constexpr qint64 growthLimitMiB = 512;

QStringList* classes = nullptr;

struct Candidate {
    QByteArray name;
    int type;
};

// The writable properties of the class that hold a size, count, number or text, found once per class.
const QVector<Candidate>& candidatesOf(const QString& className)
{
    static QHash<QString, QVector<Candidate>> known;
    const auto found = known.constFind(className);
    if (found != known.cend())
        return *found;
    ZVKUiLoader loader;
    const std::unique_ptr<QWidget> sample(loader.createWidget(className));
    QVector<Candidate> candidates;
    const QMetaObject* meta = sample ? sample->metaObject() : nullptr;
    for (int i = 0; meta && i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.isWritable() && !property.isEnumType() && !extremeValues(property.userType()).isEmpty())
            candidates.append({property.name(), property.userType()});
    }
    return *known.insert(className, candidates);
}

// An extreme value of the type, or one the input spells: as a diff carries it, and as a form writes it.
ExtremeValue valueOf(Choices& choices, int type)
{
    // Extremes one time in four: the longest of them take a while to build, however bounded.
    const QVector<ExtremeValue> extremes = extremeValues(type);
    if (choices.next(4) == 0)
        return extremes.at(choices.next(extremes.size()));
    const qint32 n = choices.number();
    switch (type) {
    case QMetaType::QSize: {
        const qint32 h = choices.number();
        return {QString(), QSize(n, h), QString("<size><width>%1</width><height>%2</height></size>").arg(n).arg(h)};
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QStringList:
    case QMetaType::QUrl:
    case QMetaType::QKeySequence: {
        static const int repeats[] = {1, 16, 8192, 1 << 20};
        const QString text = choices.raw(8).toHtmlEscaped().repeated(repeats[choices.next(4)]);
        return {QString(), text, "<string>" + text + "</string>"};
    }
    case QMetaType::Double:
    case QMetaType::Float: return {QString(), double(n), QString("<double>%1</double>").arg(n)};
    default: return {QString(), n, QString("<number>%1</number>").arg(n)};
    }
}

QString styleSheet(Choices& choices)
{
    static const char* const declarations[] = {"icon-size: %1px",        "font-size: %1pt", "min-width: %1",
                                               "border: %1px solid red", "padding: %1em",   "font: bold %1px"};
    static const qint64 lengths[] = {16, 4096, 16000, 100000, INT_MAX, -100000};
    QString sheet = "* {";
    for (int count = choices.next(4); count > 0; --count)
        sheet += QString(declarations[choices.next(6)]).arg(lengths[choices.next(6)]) + ";";
    return "<property name=\"styleSheet\"><string>" + sheet + "}</string></property>";
}

// Header rows and columns, items, or a label placed in a grid, repeated or stretched as the input says.
QString structure(Choices& choices)
{
    static const int counts[] = {0, 1, 100, 1000, 20000, 60000};
    const int count = counts[choices.next(6)];
    switch (choices.next(4)) {
    case 0: return QString("<row/>").repeated(count) + QString("<column/>").repeated(choices.next(4) * 100);
    case 1: return QString("<column/>").repeated(count);
    case 2: return QString("<item><property name=\"text\"><string>i</string></property></item>").repeated(count / 4);
    default:
        return QString("<widget class=\"QWidget\" name=\"inner\"><layout class=\"QGridLayout\" name=\"grid\" "
                       "rowminimumheight=\"%1\"><item row=\"%2\" column=\"0\" rowspan=\"%3\"><widget class=\"QLabel\" "
                       "name=\"placed\"/></item></layout></widget>")
            .arg(choices.number())
            .arg(choices.number())
            .arg(choices.number());
    }
}

[[noreturn]] void fail(const char* what, qint64 figure, const QString& className, const QByteArray& form)
{
    std::fprintf(stderr, "%s: %lld, a %s in the form:\n%s\n", what, static_cast<long long>(figure),
                 qPrintable(className), form.left(4000).constData());
    std::abort();
}

// Runs step, and ends the run when it held the Qt thread or grew the resident set past the bounds.
template <typename Step>
void judged(Step step, const QString& className, const QByteArray& form)
{
    const qint64 before = residentKiB();
    resetPeakResident();
    QElapsedTimer held;
    held.start();
    step();
    if (held.elapsed() > holdLimitMs)
        fail("held the Qt thread (ms)", held.elapsed(), className, form);
    const qint64 grownMiB = (peakResidentKiB() - before) / 1024;
    if (grownMiB > growthLimitMiB)
        fail("grew (MiB)", grownMiB, className, form);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QUICK_BACKEND", "software");
    startFuzzApplication("fuzz_value_bounds");
    classes = new QStringList(ZVKUiLoader().availableWidgets() + ZVKUiLoader::ownClassNames());
    classes->removeDuplicates();
    classes->sort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Choices choices(data, size);
    const QString className = classes->at(choices.next(classes->size()));
    const QVector<Candidate>& candidates = candidatesOf(className);
    if (candidates.isEmpty())
        return 0;
    QString properties;
    for (int count = 1 + choices.next(3); count > 0; --count) {
        const Candidate& candidate = candidates.at(choices.next(candidates.size()));
        properties += QString("<property name=\"%1\">%2</property>")
                          .arg(QString::fromLatin1(candidate.name), valueOf(choices, candidate.type).element);
    }
    if (choices.next(4) == 0)
        properties += styleSheet(choices);
    if (choices.next(2) == 0)
        properties += structure(choices);
    const QByteArray text = form(item(className, "x", properties) + item("QLabel", "sibling"));
    std::fprintf(stderr, "%s\n", text.right(1500).constData());

    QWidget window;
    window.setLayout(new QVBoxLayout);
    window.resize(800, 600);
    window.show();
    ZVKUiLoader loader;
    std::unique_ptr<QWidget> built;
    const auto paint = [&window] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window.repaint();
    };
    judged(
        [&] {
            built.reset(buildForm(loader, text));
            if (built)
                window.layout()->addWidget(built.get());
            paint();
        },
        className, text);
    QObject* target = built ? built->findChild<QObject*>("x") : nullptr;
    if (!target)
        return 0;
    ZVUISync sync;
    sync.setObjectList(loader.objects);
    ZVUISync::PropertyValues values;
    for (int count = 1 + choices.next(3); count > 0; --count) {
        const Candidate& candidate = candidates.at(choices.next(candidates.size()));
        values.append(
            qMakePair(sync.stringHash(QString::fromLatin1(candidate.name)), valueOf(choices, candidate.type).value));
    }
    judged(
        [&] {
            sync.applyDiff(ZVUISync::serialize(ZVUISync::PropertyDiff{{sync.getObjectHash(target), values}}));
            paint();
        },
        className, text);
    return 0;
}
