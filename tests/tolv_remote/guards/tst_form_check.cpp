// The form checker, run as the panel runs it: which forms pass and which it refuses, the limits that end it,
// what it keeps of the panel's process, and a checker that cannot be run, stopped or outlives the panel.
#include "CheckBundles.h"
#include "FormText.h"
#include "SanitizerBuild.h"
#include "TempFiles.h"
#include "ZV_form_check.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

Q_DECLARE_METATYPE(FormCheck::Verdict)
Q_DECLARE_METATYPE(FormTrial)

namespace {

// Large honest values together, and thousands of widgets on the pages of a tab widget: a 1000-row table, a
// 72-point display font, a help text of 20,000 characters, a 256-pixel icon.
QByteArray largeHonestForm()
{
    QString items = item("QTableWidget", "table",
                         "<property name=\"rowCount\"><number>1000</number></property>"
                         "<property name=\"columnCount\"><number>20</number></property>");
    items += item("QLabel", "display",
                  "<property name=\"font\"><font><pointsize>72</pointsize></font></property>"
                  "<property name=\"text\"><string>Pump 1</string></property>");
    items += item("QLabel", "help",
                  "<property name=\"wordWrap\"><bool>true</bool></property><property name=\"text\"><string>"
                      + QString("word ").repeated(4000) + "</string></property>");
    items += item("QToolButton", "pump",
                  "<property name=\"icon\"><iconset><normaloff>:/sample/icons/pump.svg</normaloff></iconset></property>"
                  "<property name=\"iconSize\"><size><width>256</width><height>256</height></size></property>");
    const QStringList classes{"QPushButton", "QLabel", "QLineEdit", "QCheckBox", "QSpinBox", "QComboBox", "QSlider"};
    const int pages = 20, rows = 15, columns = 10;
    QString tabs;
    for (int page = 0; page < pages; ++page) {
        QString cells;
        for (int cell = 0; cell < rows * columns; ++cell) {
            const int n = page * rows * columns + cell;
            cells += QString("<item row=\"%1\" column=\"%2\"><widget class=\"%3\" name=\"w%4\"><property "
                             "name=\"toolTip\"><string>Tip %4</string></property></widget></item>")
                         .arg(cell / columns)
                         .arg(cell % columns)
                         .arg(classes.at(n % classes.size()))
                         .arg(n);
        }
        tabs += QString("<widget class=\"QWidget\" name=\"page%1\"><attribute name=\"title\"><string>Page %1"
                        "</string></attribute><layout class=\"QGridLayout\" name=\"grid%1\">%2</layout></widget>")
                    .arg(page)
                    .arg(cells);
    }
    items += item("QTabWidget", "pages", tabs);
    return form(items);
}

// A QML view whose script never ends.
QByteArray endlessScriptForm()
{
    return form(item("QQuickWidget", "view",
                     "<property name=\"source\"><url><string>qrc:/endless.qml</string></url></property>"));
}

const char* const endlessScript = "import QtQuick 2.12\nItem { Component.onCompleted: { for (;;) {} } }\n";

// A view of four million items, which Qt Quick makes one by one without a script: no bound on a value of
// the form sees its cost.
const char* const greedyScript = "import QtQuick 2.12\n"
                                 "Item { Repeater { model: 4000000; Rectangle { width: 1; height: 1 } } }\n";

QByteArray viewForm(const char* source)
{
    return form(item("QQuickWidget", "view",
                     QString("<property name=\"source\"><url><string>%1</string></url></property>").arg(source)));
}

FormTrial trialWith(const QString& bundle, int dataMiB, int cpuSeconds, int wallSeconds)
{
    FormTrial trial;
    trial.bundlePath = bundle;
    trial.dataMiB = dataMiB;
    trial.cpuSeconds = cpuSeconds;
    trial.wallSeconds = wallSeconds;
    return trial;
}

struct Outcome {
    FormCheck::Verdict verdict = FormCheck::Verdict::NotRun;
    QString reason;
    qint64 ms = -1;
    bool came = false;
};

Outcome tryForm(FormCheck& check, const QByteArray& text, const FormTrial& trial)
{
    QSignalSpy finished(&check, &FormCheck::finished);
    QElapsedTimer clock;
    clock.start();
    check.start(text, trial);
    Outcome outcome;
    // Nothing comes before start() has returned.
    if (!finished.isEmpty())
        return outcome;
    outcome.came = finished.wait(120000);
    outcome.ms = clock.elapsed();
    if (outcome.came) {
        outcome.verdict = finished.first().at(0).value<FormCheck::Verdict>();
        outcome.reason = finished.first().at(1).toString();
    }
    return outcome;
}

// A script in the folder, made executable.
QString script(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    return writeScript(path, body) ? path : QString();
}

// The descriptors a process holds open, by number.
QStringList openDescriptors(qint64 pid)
{
    QStringList numbers = QDir(QString("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The line of /proc/<pid>/limits for the limit, its blanks made single.
QString limitLine(qint64 pid, const char* name)
{
    for (const QByteArray& line : readFile(QString("/proc/%1/limits").arg(pid)).split('\n'))
        if (line.startsWith(name))
            return QString::fromLatin1(line).simplified();
    return QString();
}

// Gone, or a zombie that nobody reaps: the process runs no more.
bool hasEnded(qint64 pid)
{
    const QByteArray stat = readFile(QString("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    return stat.isEmpty() || (close > 0 && stat.mid(close + 2, 1) == "Z");
}

// The checker's arguments for a trial of the sample form that waits for its form.
QStringList waitingCheckerArguments()
{
    return trialWith(QString(), FormTrial::defaultDataMiB, FormTrial::defaultCpuSeconds, 30).arguments();
}

} // namespace

class TestFormCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void argumentsReadBackAsWritten();
    void malformedArgumentsAreRefused_data();
    void malformedArgumentsAreRefused();
    void honestFormsPass_data();
    void honestFormsPass();
    void hostileFormsAreRefused_data();
    void hostileFormsAreRefused();
    void limitsEndTheTrial_data();
    void limitsEndTheTrial();
    void checkerEndsItselfAtItsWallTime();
    void checkerKeepsOnlyStandardDescriptorsUnderItsLimits();
    void checkerEndsWithTheProcessThatStartedIt();
    void checkerThatCannotStartGivesNoVerdict_data();
    void checkerThatCannotStartGivesNoVerdict();
    void droppedTrialGivesNoVerdictAndItsCheckerEnds();

private:
    QTemporaryDir scratch;
    QString sampleBundle;
    QString endlessBundle;
    QString greedyBundle;
};

void TestFormCheck::initTestCase()
{
    qRegisterMetaType<FormCheck::Verdict>();
    QVERIFY(scratch.isValid());
    sampleBundle = ZV_SAMPLE_FORM_RCC;
    endlessBundle = scratch.filePath("endless.rcc");
    QVERIFY(writeFile(endlessBundle, compiledBundle({{"endless.qml", endlessScript}})));
    greedyBundle = scratch.filePath("greedy.rcc");
    QVERIFY(writeFile(greedyBundle, compiledBundle({{"greedy.qml", greedyScript}})));
}

void TestFormCheck::argumentsReadBackAsWritten()
{
    FormTrial written = trialWith("/run/user/1000/zvk_tmp.rcc", 100, 7, 9);
    written.pageSize = QSize(1920, 1080);
    written.fontDpi = 144;
    FormTrial read;
    QVERIFY(FormTrial::fromArguments(written.arguments(), &read));
    QCOMPARE(read.arguments(), written.arguments());
    QCOMPARE(read.bundlePath, written.bundlePath);
    QCOMPARE(read.pageSize, written.pageSize);

    // No bundle is an empty path.
    written.bundlePath.clear();
    QVERIFY(FormTrial::fromArguments(written.arguments(), &read));
    QVERIFY(read.bundlePath.isEmpty());
}

void TestFormCheck::malformedArgumentsAreRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QStringList good = FormTrial().arguments();
    QStringList missing = good;
    missing.removeLast();
    QTest::newRow("one missing") << missing;
    QTest::newRow("one twice") << good + QStringList{good.last()};
    QTest::newRow("an unknown one") << good + QStringList{"--debug=1"};
    QTest::newRow("not an option") << QStringList(good).replaceInStrings("--dpi=", "dpi=");
    QTest::newRow("a page without height") << QStringList(good).replaceInStrings("--page=800x600", "--page=800");
    QTest::newRow("a page too wide") << QStringList(good).replaceInStrings("--page=800x600", "--page=20000x600");
    QTest::newRow("no memory") << QStringList(good).replaceInStrings(QRegularExpression("--data-mib=.*"),
                                                                     "--data-mib=0");
    QTest::newRow("negative time") << QStringList(good).replaceInStrings(QRegularExpression("--cpu-seconds=.*"),
                                                                         "--cpu-seconds=-1");
    QTest::newRow("no number") << QStringList(good).replaceInStrings(QRegularExpression("--wall-seconds=.*"),
                                                                     "--wall-seconds=soon");
}

void TestFormCheck::malformedArgumentsAreRefused()
{
    QFETCH(QStringList, arguments);
    FormTrial read;
    read.fontDpi = 77;
    QVERIFY(!FormTrial::fromArguments(arguments, &read));
    QCOMPARE(read.fontDpi, 77);

    // The checker tries nothing on them.
    QProcess checker;
    checker.start(ZV_FORM_CHECK, arguments);
    checker.write(readFile(ZV_SAMPLE_FORM_UI));
    checker.closeWriteChannel();
    QVERIFY(checker.waitForFinished(60000));
    QCOMPARE(checker.exitStatus(), QProcess::NormalExit);
    QVERIFY(checker.exitCode() != 0);
}

void TestFormCheck::honestFormsPass_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("bundle");
    QTest::addColumn<int>("dpi");
    QTest::newRow("the sample form with its QML view") << readFile(ZV_SAMPLE_FORM_UI) << sampleBundle << 96;
    QTest::newRow("the sample form at 144 dpi") << readFile(ZV_SAMPLE_FORM_UI) << sampleBundle << 144;
    QTest::newRow("plots") << readFile(ZV_PLOTS_FORM_UI) << sampleBundle << 96;
    QTest::newRow("large honest values, 3000 widgets on tabs") << largeHonestForm() << sampleBundle << 96;
    QTest::newRow("a bare widget, no bundle")
        << QByteArray("<ui version=\"4.0\"><widget class=\"QWidget\" name=\"Form\"/></ui>") << QString() << 96;
}

void TestFormCheck::honestFormsPass()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, bundle);
    QFETCH(int, dpi);
    QVERIFY(!text.isEmpty());
    FormCheck check;
    QCOMPARE(check.program(), QCoreApplication::applicationDirPath() + "/tolv_form_check");
    FormTrial trial =
        trialWith(bundle, FormTrial::defaultDataMiB, FormTrial::defaultCpuSeconds, FormTrial::defaultWallSeconds);
    trial.fontDpi = dpi;
    trial.pageSize = QSize(1280, 800);
    const Outcome outcome = tryForm(check, text, trial);
    QVERIFY(outcome.came);
    QVERIFY2(outcome.verdict == FormCheck::Verdict::Passed, qPrintable(outcome.reason));
    QVERIFY(!check.isRunning());
}

void TestFormCheck::hostileFormsAreRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("greedy"); // its bundle, else the sample form's
    // Its view takes more memory than the checker may.
    if (!sanitizerBuild)
        QTest::newRow("a view of four million items") << viewForm("qrc:/greedy.qml") << true;
    QTest::newRow("30,000 widgets deep") << nestedForm(30000) << false;
    QTest::newRow("not a form") << QByteArray("<ui version=\"4.0\"><widget") << false;
    QTest::newRow("nothing") << QByteArray() << false;
}

void TestFormCheck::hostileFormsAreRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, greedy);
    FormCheck check;
    const Outcome outcome = tryForm(check, text,
                                    trialWith(greedy ? greedyBundle : sampleBundle, FormTrial::defaultDataMiB,
                                              FormTrial::defaultCpuSeconds, FormTrial::defaultWallSeconds));
    QVERIFY(outcome.came);
    QCOMPARE(outcome.verdict, FormCheck::Verdict::Refused);
    qDebug() << "refused:" << outcome.reason << "after" << outcome.ms << "ms";
}

void TestFormCheck::limitsEndTheTrial_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<FormTrial>("trial");
    QTest::addColumn<QString>("program"); // empty: the checker
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("withinMs");
    // The sample form needs some 70 MiB; it passes at the default above.
    if (!sanitizerBuild)
        QTest::newRow("memory") << readFile(ZV_SAMPLE_FORM_UI) << trialWith(sampleBundle, 32, 10, 10) << QString()
                                << QString() << 15000;
    // The view's script is interrupted after three seconds of a held event loop, when the checker has run out
    // of processor time.
    QTest::newRow("processor time") << endlessScriptForm() << trialWith(endlessBundle, FormTrial::defaultDataMiB, 1, 20)
                                    << QString() << QString("signal %1").arg(SIGXCPU) << 15000;
    // A checker that never ends by itself is stopped by the panel.
    QTest::newRow("the panel's time") << readFile(ZV_SAMPLE_FORM_UI) << trialWith(sampleBundle, 64, 1, 1)
                                      << "exec sleep 60\n"
                                      << QString("stopped after 1 s") << 5000;
}

void TestFormCheck::limitsEndTheTrial()
{
    QFETCH(QByteArray, text);
    QFETCH(FormTrial, trial);
    QFETCH(QString, program);
    QFETCH(QString, reason);
    QFETCH(int, withinMs);
    FormCheck check;
    if (!program.isEmpty())
        check.setProgram(script(scratch, "sleeper", program.toUtf8()));
    const Outcome outcome = tryForm(check, text, trial);
    QVERIFY(outcome.came);
    QCOMPARE(outcome.verdict, FormCheck::Verdict::Refused);
    QVERIFY2(outcome.reason.contains(reason), qPrintable(outcome.reason));
    QVERIFY2(outcome.ms < withinMs, qPrintable(QString::number(outcome.ms)));
}

void TestFormCheck::checkerEndsItselfAtItsWallTime()
{
    // Its form never comes: only its own alarm ends it.
    QProcess checker;
    FormTrial trial = trialWith(QString(), 64, 10, 1);
    checker.start(ZV_FORM_CHECK, trial.arguments());
    QVERIFY(checker.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(checker.waitForFinished(10000));
    QCOMPARE(checker.exitStatus(), QProcess::CrashExit);
    QCOMPARE(checker.exitCode(), SIGALRM);
    QVERIFY(clock.elapsed() < 5000);
}

void TestFormCheck::checkerKeepsOnlyStandardDescriptorsUnderItsLimits()
{
    // A pipe and a pair of connected sockets, both left open across exec, as a descriptor of the panel's
    // made without close-on-exec is.
    int pipeEnds[2] = {-1, -1};
    int sockets[2] = {-1, -1};
    QCOMPARE(::pipe(pipeEnds), 0);
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    const auto closeAll = qScopeGuard([&] {
        for (int fd : {pipeEnds[0], pipeEnds[1], sockets[0], sockets[1]})
            ::close(fd);
    });
    QProcess checker;
    checker.start(ZV_FORM_CHECK, waitingCheckerArguments());
    QVERIFY(checker.waitForStarted());
    const qint64 pid = checker.processId();
    // It waits for its form with only its standard descriptors, and can no longer reach the socket: the far
    // end reads the end of the stream once the test closes its own copy.
    QTRY_COMPARE_WITH_TIMEOUT(openDescriptors(pid), (QStringList{"0", "1", "2"}), 10000);
    ::close(sockets[1]);
    sockets[1] = -1;
    char byte = 0;
    QCOMPARE(::read(sockets[0], &byte, 1), ssize_t(0));

    // Its limits, hard ones included, are set before it reads anything.
    const QString dataBytes = QString::number(qint64(FormTrial::defaultDataMiB) << 20);
    if (!sanitizerBuild)
        QCOMPARE(limitLine(pid, "Max data size"), QString("Max data size %1 %1 bytes").arg(dataBytes));
    QCOMPARE(
        limitLine(pid, "Max cpu time"),
        QString("Max cpu time %1 %2 seconds").arg(FormTrial::defaultCpuSeconds).arg(FormTrial::defaultCpuSeconds + 1));
    QCOMPARE(limitLine(pid, "Max core file size"), QString("Max core file size 0 0 bytes"));

    checker.closeWriteChannel();
    QVERIFY(checker.waitForFinished(60000));
    QVERIFY(checker.exitCode() != 0 || checker.exitStatus() != QProcess::NormalExit);
}

void TestFormCheck::checkerEndsWithTheProcessThatStartedIt()
{
    // A shell starts the checker with its own standard input, says its number and waits; then the shell is
    // killed.
    QProcess shell;
    shell.start("/bin/sh",
                QStringList{"-c", "exec 3<&0; \"$0\" \"$@\" 0<&3 3<&- & echo $!; wait", ZV_FORM_CHECK}
                    + waitingCheckerArguments());
    QVERIFY(shell.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT((shell.waitForReadyRead(50), shell.canReadLine()), 10000);
    const qint64 pid = shell.readLine().trimmed().toLongLong();
    QVERIFY(pid > 0);
    QTRY_COMPARE_WITH_TIMEOUT(openDescriptors(pid), (QStringList{"0", "1", "2"}), 10000);
    QVERIFY(!hasEnded(pid));
    shell.kill();
    QVERIFY(shell.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(hasEnded(pid), 10000);
}

void TestFormCheck::checkerThatCannotStartGivesNoVerdict_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("missing") << scratch.filePath("no/tolv_form_check");
    QTest::newRow("not executable") << scratch.filePath("plain");
    QTest::newRow("a folder") << scratch.path();
}

void TestFormCheck::checkerThatCannotStartGivesNoVerdict()
{
    QFETCH(QString, program);
    QVERIFY(writeFile(scratch.filePath("plain"), "#!/bin/sh\nexit 0\n"));
    FormCheck check;
    check.setProgram(program);
    const Outcome outcome = tryForm(check, readFile(ZV_SAMPLE_FORM_UI), FormTrial());
    QVERIFY(outcome.came);
    QCOMPARE(outcome.verdict, FormCheck::Verdict::NotRun);
    QVERIFY2(outcome.reason.contains(program), qPrintable(outcome.reason));
    QVERIFY(!check.isRunning());
}

void TestFormCheck::droppedTrialGivesNoVerdictAndItsCheckerEnds()
{
    const QString pidFile = scratch.filePath("sleeper.pid");
    FormCheck check;
    check.setProgram(script(scratch, "pid-sleeper", QString("echo $$ > %1\nexec sleep 60\n").arg(pidFile).toUtf8()));
    QSignalSpy finished(&check, &FormCheck::finished);
    check.start(readFile(ZV_SAMPLE_FORM_UI), FormTrial());
    QVERIFY(check.isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(readFile(pidFile).trimmed().toLongLong() > 0, 10000);
    const qint64 pid = readFile(pidFile).trimmed().toLongLong();
    check.cancel();
    QVERIFY(!check.isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(hasEnded(pid), 10000);
    QTest::qWait(200);
    QCOMPARE(finished.count(), 0);

    // A verdict already on its way when the trial is dropped does not come either.
    check.setProgram(scratch.filePath("no/tolv_form_check"));
    check.start(readFile(ZV_SAMPLE_FORM_UI), FormTrial());
    check.cancel();
    QTest::qWait(200);
    QCOMPARE(finished.count(), 0);
}

QTEST_MAIN(TestFormCheck)
#include "tst_form_check.moc"
