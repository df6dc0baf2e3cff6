/*
 * Tests PICLI by building an argv-style array from a QStringList with the program name first and
 * declaring three options: address with short key a taking a value, fullscreen with short key f,
 * and no-cursor with no short key. The data rows cover long and short keys, "=" values, missing
 * values, repeats, unknown words and non-ASCII text; a separate test declares an option only after
 * the list has already been queried.
 */
#include "PICLI.h"

#include <QtTest>

#include <vector>

namespace {

// The panel's own options over an argument list (the program name comes first, as in argv).
struct PanelLine {
    explicit PanelLine(const QStringList& args)
    {
        // All strings are stored before any pointer is taken, so growing storage cannot leave argv
        // pointing at moved data.
        storage.push_back("tolv_remote");
        for (const QString& a : args)
            storage.push_back(a.toStdString());
        for (auto& s : storage)
            argv.push_back(&s[0]);
        // argv.size() counts the program name, matching argc.
        cli = std::make_unique<PICLI>(int(argv.size()), argv.data());
        cli->addArgument("address", 'a', true);
        cli->addArgument("fullscreen", 'f');
        cli->addArgument("no-cursor");
    }
    // cli is declared last, so it is destroyed first, before the strings argv points into.
    std::vector<std::string> storage;
    std::vector<char*> argv;
    std::unique_ptr<PICLI> cli;
};

} // namespace

class TestPICLI : public QObject {
    Q_OBJECT
private slots:
    void options_data();
    void options();
    void declaredAfterReading();
};

void TestPICLI::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("address");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("fullscreen");
    QTest::addColumn<bool>("noCursor");

    QTest::newRow("nothing") << QStringList() << false << "" << false << false;
    QTest::newRow("long with a separate value")
        << QStringList{"--address", "192.168.1.10", "--fullscreen", "--no-cursor"} << true << "192.168.1.10" << true
        << true;
    QTest::newRow("long with =") << QStringList{"--address=10.0.0.5"} << true << "10.0.0.5" << false << false;
    // "--address=" gives the option with an empty value, and the next word is still read as its
    // own option.
    QTest::newRow("= with an empty value") << QStringList{"--address=", "-f"} << true << "" << true << false;
    QTest::newRow("short keys") << QStringList{"-a", "192.168.1.10", "-f"} << true << "192.168.1.10" << true << false;
    // An option taking a value that comes last is present with an empty value.
    QTest::newRow("value at the end is missing") << QStringList{"-f", "--address"} << true << "" << true << false;
    // A value-taking option takes the next word whatever it looks like, so fullscreen is not set.
    QTest::newRow("a value that looks like an option is still the value")
        << QStringList{"--address", "--fullscreen"} << true << "--fullscreen" << false << false;
    QTest::newRow("no short form for no-cursor") << QStringList{"-n"} << false << "" << false << false;
    QTest::newRow("unknown options and stray words are ignored")
        << QStringList{"--colour", "red", "-x", "--fullscreen", "-", "--"} << false << "" << true << false;
    QTest::newRow("the last of a repeated option counts")
        << QStringList{"-a", "10.0.0.1", "--address", "10.0.0.2"} << true << "10.0.0.2" << false << false;
    QTest::newRow("a flag given a value is still on") << QStringList{"--no-cursor=yes"} << false << "" << false << true;
    // "-fa" matches neither short key, so neither option is set and the word after it is a stray.
    QTest::newRow("combined short keys are not split")
        << QStringList{"-fa", "10.0.0.1"} << false << "" << false << false;
    QTest::newRow("non-ASCII text survives") << QStringList{"--address", "höst"} << true << "höst" << false << false;
}

void TestPICLI::options()
{
    QFETCH(QStringList, args);
    QFETCH(bool, address);
    QFETCH(QString, value);
    QFETCH(bool, fullscreen);
    QFETCH(bool, noCursor);
    PanelLine line(args);
    QCOMPARE(line.cli->hasArgument("address"), address);
    QCOMPARE(line.cli->argumentValue("address").toQString(), value);
    QCOMPARE(line.cli->hasArgument("fullscreen"), fullscreen);
    // A flag reports an empty value in every row.
    QCOMPARE(line.cli->argumentValue("fullscreen").toQString(), QString());
    QCOMPARE(line.cli->hasArgument("no-cursor"), noCursor);
    QVERIFY(!line.cli->hasArgument("undeclared"));
}

// An option declared after the first question still takes its value, instead of being read as a stray
// word.
void TestPICLI::declaredAfterReading()
{
    // Before port is declared, "--port" and "13361" are stray words, yet -f after them is still
    // found.
    PanelLine line({"--port", "13361", "-f"});
    QVERIFY(line.cli->hasArgument("fullscreen"));
    QVERIFY(!line.cli->hasArgument("port"));
    line.cli->addArgument("port", 0, true);
    QVERIFY(line.cli->hasArgument("port"));
    QCOMPARE(line.cli->argumentValue("port").toQString(), QString("13361"));
    QVERIFY(line.cli->hasArgument("fullscreen"));
}

QTEST_APPLESS_MAIN(TestPICLI)
#include "tst_picli.moc"
