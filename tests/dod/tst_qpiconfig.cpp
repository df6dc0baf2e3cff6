/*
 * Checks how QPIConfig reads name = value files. Each leaves row writes its bytes to a temporary
 * file, opens the file read-only and compares allLeaves, as ordered name/value pairs, with the
 * expected list. getValue and a missing file are checked on their own.
 */
#include "QPIConfig.h"
#include "TempFiles.h"

#include <QTemporaryDir>
#include <QtTest>

using Leaves = QList<QPair<QString, QString>>;

class TestQPIConfig : public QObject {
    Q_OBJECT
private slots:
    void leaves_data();
    void leaves();
    void getValue();
    void missingFile();
};

void TestQPIConfig::leaves_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Leaves>("expected");
    // Name and value are trimmed at both ends, but the inner space of "1 s" stays.
    QTest::newRow("name and value trimmed") << QByteArray("  a =  1 s  \n") << Leaves{{"a", "1 s"}};
    QTest::newRow("file order kept") << QByteArray("z = 1\na = 2\nm = 3\n")
                                     << Leaves{{"z", "1"}, {"a", "2"}, {"m", "3"}};
    QTest::newRow("comment and blank lines") << QByteArray("# a = 1\n\n   # b = 2\nc = 3\n") << Leaves{{"c", "3"}};
    QTest::newRow("section prefixes the names that follow")
        << QByteArray("top = 0\n[ui]\nsides_count = 2\n[net]\nport = 1\n")
        << Leaves{{"top", "0"}, {"ui.sides_count", "2"}, {"net.port", "1"}};
    // A "[]" line resets the prefix, so "b" comes out bare again.
    QTest::newRow("empty section drops the prefix")
        << QByteArray("[s]\na = 1\n[]\nb = 2\n") << Leaves{{"s.a", "1"}, {"b", "2"}};
    QTest::newRow("value holds equals signs and hashes")
        << QByteArray("expr = a=b # not a comment\n") << Leaves{{"expr", "a=b # not a comment"}};
    QTest::newRow("empty value") << QByteArray("a =\n") << Leaves{{"a", ""}};
    // "= 5" has an empty name and is dropped like a line with no '='.
    QTest::newRow("lines without a name are skipped") << QByteArray("no equals\n= 5\nok = 1\n") << Leaves{{"ok", "1"}};
    QTest::newRow("CRLF and no final line break") << QByteArray("a = 1\r\nb = 2") << Leaves{{"a", "1"}, {"b", "2"}};
    // The literal is split so the hex escape ends at BF; otherwise the following 'a', a hex digit,
    // would be read as part of the escape.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                   "a = 1\n")
                                     << Leaves{{"a", "1"}};
    // Split for the same reason: 'C' is a hex digit and would extend \xB0.
    QTest::newRow("UTF-8 text") << QByteArray("temp = 20 \xC2\xB0"
                                              "C{5 s}\n")
                                << Leaves{{"temp",
                                           QString::fromUtf8("20 \xC2\xB0"
                                                             "C{5 s}")}};
    // allLeaves keeps both entries, while getValue returns the first, as getValue below shows with
    // "3".
    QTest::newRow("duplicate names both kept") << QByteArray("a = 1\na = 2\n") << Leaves{{"a", "1"}, {"a", "2"}};
}

void TestQPIConfig::leaves()
{
    QFETCH(QByteArray, content);
    QFETCH(Leaves, expected);
    QTemporaryDir tmp;
    const QString path = tmp.filePath("home.var");
    QVERIFY(writeFile(path, content));
    const QPIConfig config(path, QIODevice::ReadOnly);
    QVERIFY(config.isOpen());
    Leaves got;
    for (const QPIConfig::Entry& e : config.allLeaves())
        got << qMakePair(e.name, e.value);
    QCOMPARE(got, expected);
}

void TestQPIConfig::getValue()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("tolv.conf");
    QVERIFY(writeFile(path, "sides_count = 3\nsides_count = 4\n[x]\ny = 5\n"));
    const QPIConfig config(path);
    QCOMPARE(config.getValue("sides_count"), QString("3"));
    QCOMPARE(config.getValue("x.y"), QString("5"));
    // "y" exists only as "x.y", so the bare name falls back to the default.
    QCOMPARE(config.getValue("y", "none"), QString("none"));
}

void TestQPIConfig::missingFile()
{
    // Opening a path that does not exist leaves the config closed and empty rather than failing
    // hard.
    const QPIConfig config("/nonexistent/tolv.conf");
    QVERIFY(!config.isOpen());
    QVERIFY(config.allLeaves().isEmpty());
    QCOMPARE(config.getValue("a", "fallback"), QString("fallback"));
}

QTEST_APPLESS_MAIN(TestQPIConfig)
#include "tst_qpiconfig.moc"
