// Every widget class a server's form may name, and every writable property of size, count, number or text
// type that its meta-object declares, given extreme values in the form and, for the properties the
// synchroniser writes, in a diff. The oracle is the panel's process: it lives, each build, show and paint
// and each diff with its paint holds the Qt thread at most holdLimitMs, its resident memory grows at most
// growthLimitMiB, and the rest of the form is still shown. The cases of a class run in a child process, one
// after another; a child that dies or is stopped is started again after the case it was running, so a
// crash or a stall is one failing case, not the end of the run. ZV_SWEEP_SHARD=k/n keeps every n-th class,
// so that CTest runs the classes in parallel.
#include "ExtremeValues.h"
#include "FormText.h"
#include "ResidentMemory.h"
#include "SanitizerBuild.h"
#include "SyncWire.h"
#include "ZVKUiLoader.h"
#include "ZVUISync.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMetaProperty>
#include <QProcess>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <malloc.h>

namespace {

// Sanitizer builds run several times slower and keep freed blocks in quarantine.
constexpr int holdLimitMs = sanitizerBuild ? 4000 : 1000;
constexpr qint64 growthLimitMiB = sanitizerBuild ? 512 : 256;
// A child that writes nothing for this long is stopped, and one past this resident set too.
constexpr int stalledMs = 20000;
constexpr qint64 residentCapMiB = 1536;

const char* const siblingText = "still here";

struct SweepCase {
    QByteArray property;
    ExtremeValue value;
    bool inDiff;

    QString name(const QString& className) const
    {
        return QString("%1.%2 = %3 in a %4").arg(className, property, value.name, inDiff ? "diff" : "form");
    }
};

// Qt's own classes that its builder makes, and the panel's own.
QStringList sweptClasses()
{
    QStringList classes = ZVKUiLoader().availableWidgets() + ZVKUiLoader::ownClassNames();
    classes.removeDuplicates();
    classes.sort();
    return classes;
}

bool isSynced(QObject* widget, const QByteArray& property)
{
    const auto synced = ZVUISync().makeObjectProperties(widget).second;
    return std::any_of(synced.cbegin(), synced.cend(),
                       [&property](const auto& value) { return value.first == hashOf(property.constData()); });
}

QVector<SweepCase> casesOf(const QString& className)
{
    ZVKUiLoader loader;
    const std::unique_ptr<QWidget> sample(loader.createWidget(className));
    QVector<SweepCase> cases;
    if (!sample)
        return cases;
    const QMetaObject* meta = sample->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isWritable() || property.isEnumType())
            continue;
        const QVector<ExtremeValue> values = extremeValues(property.userType());
        const bool synced = isSynced(sample.get(), property.name());
        for (const bool inDiff : {false, true}) {
            if (inDiff && !synced)
                continue;
            for (const ExtremeValue& value : values)
                cases.append({property.name(), value, inDiff});
        }
    }
    return cases;
}

QByteArray formOf(const QString& className, const QString& properties)
{
    return form(item(className, "x", properties)
                + item("QLabel", "sibling",
                       QString("<property name=\"text\"><string>%1</string></property>").arg(siblingText)));
}

void showAndPaint(QWidget& host)
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    host.repaint();
}

// Runs one case in a window of its own, as the panel's shows a form: what went wrong, and how long the Qt
// thread was held.
QString runCase(const QString& className, const SweepCase& sweepCase, qint64* heldMs)
{
    QWidget host;
    host.setLayout(new QVBoxLayout);
    host.resize(800, 600);
    host.show();
    const QString set = QString("<property name=\"%1\">%2</property>")
                            .arg(QString::fromLatin1(sweepCase.property), sweepCase.value.element);
    QElapsedTimer held;
    held.start();
    ZVKUiLoader loader;
    const std::unique_ptr<QWidget> built(buildForm(loader, formOf(className, sweepCase.inDiff ? QString() : set)));
    if (!built)
        return "the form was not built";
    host.layout()->addWidget(built.get());
    showAndPaint(host);
    if (sweepCase.inDiff) {
        ZVUISync sync;
        sync.setObjectList(loader.objects);
        QObject* target = built->findChild<QObject*>("x");
        if (!target)
            return "no widget to send the diff to";
        const QByteArray diff =
            diffOf({{target, properties({{sweepCase.property.constData(), sweepCase.value.value}})}});
        held.restart();
        sync.applyDiff(diff);
        showAndPaint(host);
    }
    *heldMs = held.elapsed();
    const auto* sibling = built->findChild<QLabel*>("sibling");
    if (!sibling || !sibling->isVisible() || sibling->text() != siblingText)
        return "the rest of the form is not shown";
    return QString();
}

void dropMessages(QtMsgType, const QMessageLogContext&, const QString&)
{}

// The child: runs the class's cases from the first one given, one line as each begins and ends.
int runChild(int argc, char** argv, const QString& className, int from)
{
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    qInstallMessageHandler(dropMessages);
    // Large blocks come from the system and go back to it when freed, so that each case's resident set
    // is its own.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    const QVector<SweepCase> cases = casesOf(className);
    for (int n = from; n < cases.size(); ++n) {
        std::printf("begin %d\n", n);
        std::fflush(stdout);
        malloc_trim(0);
        const qint64 before = residentKiB();
        resetPeakResident();
        qint64 heldMs = 0;
        const QString problem = runCase(className, cases.at(n), &heldMs);
        const qint64 grownKiB = peakResidentKiB() - before;
        std::printf("end %d %lld %lld %s\n", n, static_cast<long long>(heldMs), static_cast<long long>(grownKiB),
                    qPrintable(problem));
        std::fflush(stdout);
    }
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestValueSweep : public QObject {
    Q_OBJECT
private slots:
    void everyPropertyOfEveryClass_data();
    void everyPropertyOfEveryClass();
};

void TestValueSweep::everyPropertyOfEveryClass_data()
{
    QTest::addColumn<QString>("className");
    const QStringList shard = qEnvironmentVariable("ZV_SWEEP_SHARD", "0/1").split('/');
    const int index = shard.value(0).toInt(), count = qMax(1, shard.value(1).toInt());
    const QStringList classes = sweptClasses();
    QVERIFY(classes.contains("QTableWidget") && classes.contains("ZVKThermometer"));
    for (int i = index; i < classes.size(); i += count)
        QTest::newRow(qPrintable(classes.at(i))) << classes.at(i);
}

void TestValueSweep::everyPropertyOfEveryClass()
{
    QFETCH(QString, className);
    const QVector<SweepCase> cases = casesOf(className);
    QStringList failures;
    // The case that held the Qt thread longest and the one that grew most, for the log.
    QPair<qint64, int> longestHold(-1, -1), largestGrowth(-1, -1);
    int from = 0;
    while (from < cases.size()) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZV_SWEEP_CHILD", className);
        environment.insert("ZV_SWEEP_FROM", QString::number(from));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted(10000));
        int running = -1;
        bool done = false, stopped = false;
        QByteArray pending;
        QElapsedTimer quiet;
        quiet.start();
        auto fail = [&](int n, const QString& what) {
            failures << cases.at(n).name(className) + ": " + what;
            qWarning("%s", qPrintable(failures.last()));
        };
        while (child.state() != QProcess::NotRunning || child.bytesAvailable() > 0) {
            child.waitForReadyRead(100);
            pending += child.readAllStandardOutput();
            for (int end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                const QList<QByteArray> words = pending.left(end).split(' ');
                pending.remove(0, end + 1);
                quiet.restart();
                if (words.value(0) == "begin") {
                    running = words.value(1).toInt();
                } else if (words.value(0) == "end") {
                    const int n = words.value(1).toInt();
                    const qint64 heldMs = words.value(2).toLongLong(), grownMiB = words.value(3).toLongLong() / 1024;
                    longestHold = qMax(longestHold, qMakePair(heldMs, n));
                    largestGrowth = qMax(largestGrowth, qMakePair(grownMiB, n));
                    const QString problem = QString::fromUtf8(words.mid(4).join(' '));
                    if (heldMs > holdLimitMs)
                        fail(n, QString("held the Qt thread %1 ms").arg(heldMs));
                    if (grownMiB > growthLimitMiB)
                        fail(n, QString("grew by %1 MiB").arg(grownMiB));
                    if (!problem.isEmpty())
                        fail(n, problem);
                    running = -1;
                } else if (words.value(0) == "done") {
                    done = true;
                }
            }
            if (child.state() == QProcess::NotRunning)
                continue;
            if (running >= 0 && quiet.elapsed() > stalledMs) {
                fail(running, QString("held the Qt thread past %1 s, stopped").arg(stalledMs / 1000));
                stopped = true;
                child.kill();
                child.waitForFinished();
            } else if (residentKiB(child.processId()) > residentCapMiB * 1024) {
                fail(qMax(running, 0), QString("grew past %1 MiB, stopped").arg(residentCapMiB));
                stopped = true;
                child.kill();
                child.waitForFinished();
            }
        }
        if (done)
            break;
        if (running < 0)
            QFAIL(qPrintable(QString("the child for %1 ended outside a case").arg(className)));
        if (!stopped)
            fail(running,
                 child.exitStatus() == QProcess::CrashExit ? QString("crashed") : QString("ended the process"));
        from = running + 1;
    }
    if (longestHold.second >= 0)
        qInfo("%d cases; longest hold %lld ms (%s), largest growth %lld MiB (%s)", int(cases.size()), longestHold.first,
              qPrintable(cases.at(longestHold.second).name(className)), largestGrowth.first,
              qPrintable(cases.at(largestGrowth.second).name(className)));
    QVERIFY2(failures.isEmpty(), qPrintable(QString("%1 of %2 cases failed").arg(failures.size()).arg(cases.size())));
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("ZV_SWEEP_CHILD"))
        return runChild(argc, argv, qEnvironmentVariable("ZV_SWEEP_CHILD"),
                        qEnvironmentVariableIntValue("ZV_SWEEP_FROM"));
    QApplication app(argc, argv);
    TestValueSweep test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_value_sweep.moc"
