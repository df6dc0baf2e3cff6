/*
 * Tests PIConfig, which reads "name = value" lines into leaves in file order, with names prefixed
 * by the latest "[section]" and a dot. Each data row is parsed from a temporary file and again
 * from memory through fromText, and both must give the same leaves. getValue looks a dotted name
 * up among the leaves, and a config that could not be opened for reading holds no leaves and
 * answers every lookup with the default.
 */
#include "PIConfig.h"
#include "TempFiles.h"

#include <QTemporaryDir>
#include <QtTest>

using Leaves = QList<QPair<QString, QString>>;

namespace {

Leaves leavesOf(const PIConfig& config)
{
    Leaves got;
    for (const PIConfig::Entry& e : config.allLeaves())
        got << qMakePair(e.name.toQString(), e.value.toQString());
    return got;
}

} // namespace

class TestPIConfig : public QObject {
    Q_OBJECT
private slots:
    void leaves_data();
    void leaves();
    void getValue();
    void notRead_data();
    void notRead();
};

void TestPIConfig::leaves_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Leaves>("expected");
    // Whitespace around name and value is trimmed but inner spaces stay, so "  1 s  " becomes "1
    // s".
    QTest::newRow("name and value trimmed") << QByteArray("  a =  1 s  \n") << Leaves{{"a", "1 s"}};
    QTest::newRow("file order kept") << QByteArray("z = 1\na = 2\nm = 3\n")
                                     << Leaves{{"z", "1"}, {"a", "2"}, {"m", "3"}};
    // Lines whose first non-blank character is # are comments, even when indented.
    QTest::newRow("comment and blank lines") << QByteArray("# a = 1\n\n   # b = 2\nc = 3\n") << Leaves{{"c", "3"}};
    QTest::newRow("section prefixes the names that follow")
        << QByteArray("top = 0\n[ui]\nsides_count = 2\n[net]\nport = 1\n")
        << Leaves{{"top", "0"}, {"ui.sides_count", "2"}, {"net.port", "1"}};
    QTest::newRow("section name trimmed") << QByteArray("[ ui ]\na = 1\n") << Leaves{{"ui.a", "1"}};
    // "[]" clears the prefix, so b is top level again.
    QTest::newRow("empty section drops the prefix")
        << QByteArray("[s]\na = 1\n[]\nb = 2\n") << Leaves{{"s.a", "1"}, {"b", "2"}};
    // Only the first "=" splits, and # inside a value is kept as text.
    QTest::newRow("value holds equals signs and hashes")
        << QByteArray("expr = a=b # not a comment\n") << Leaves{{"expr", "a=b # not a comment"}};
    QTest::newRow("empty value") << QByteArray("a =\n") << Leaves{{"a", ""}};
    // A line with no "=" or with an empty name gives no leaf.
    QTest::newRow("lines without a name are skipped") << QByteArray("no equals\n= 5\nok = 1\n") << Leaves{{"ok", "1"}};
    QTest::newRow("CRLF and no final line break") << QByteArray("a = 1\r\nb = 2") << Leaves{{"a", "1"}, {"b", "2"}};
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                   "a = 1\n")
                                     << Leaves{{"a", "1"}};
    QTest::newRow("UTF-8 text") << QByteArray("temp = 20 \xC2\xB0"
                                              "C{5 s}\n")
                                << Leaves{{"temp",
                                           QString::fromUtf8("20 \xC2\xB0"
                                                             "C{5 s}")}};
    QTest::newRow("duplicate names both kept") << QByteArray("a = 1\na = 2\n") << Leaves{{"a", "1"}, {"a", "2"}};
    // The length is taken from sizeof minus the final terminator, so the byte array keeps the zero
    // byte after x, where a plain C-string constructor would stop.
    const char mixed[] = "a = x\0y\nb = \xFF\xFE\nc = 3\n";
    QTest::newRow("zero bytes and broken UTF-8 stay within their line")
        << QByteArray(mixed, int(sizeof mixed) - 1)
        << Leaves{{"a", QString::fromUtf8("x\0y", 3)}, {"b", QString::fromUtf8("\xFF\xFE")}, {"c", "3"}};
    QTest::newRow("empty file") << QByteArray() << Leaves{};
}

void TestPIConfig::leaves()
{
    QFETCH(QByteArray, content);
    QFETCH(Leaves, expected);
    QTemporaryDir tmp;
    const QString path = tmp.filePath("tolv.conf");
    QVERIFY(writeFile(path, content));
    const PIConfig config(path, PIIODevice::ReadOnly);
    QVERIFY(config.isOpen());
    QCOMPARE(leavesOf(config), expected);

    // The same text in memory reads alike.
    const PIConfig inMemory = PIConfig::fromText(PIByteArray::fromQByteArray(content));
    QVERIFY(inMemory.isOpen());
    QCOMPARE(leavesOf(inMemory), expected);
}

void TestPIConfig::getValue()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("tolv.conf");
    QVERIFY(writeFile(path, "sides_count = 3\nsides_count = 4\n[x]\ny = 5\n"));
    const PIConfig config(path);
    // With duplicate names the first one is returned, here 3 rather than 4.
    QCOMPARE(config.getValue("sides_count"), PIString("3"));
    QCOMPARE(config.getValue("x.y"), PIString("5"));
    // y is stored only as x.y, so the plain name is not found and the given default is returned,
    // or an empty text when none is given.
    QCOMPARE(config.getValue("y", "none"), PIString("none"));
    QCOMPARE(config.getValue("y"), PIString());
}

void TestPIConfig::notRead_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("mode");
    QTest::newRow("missing file") << "/nonexistent/tolv.conf" << int(PIIODevice::ReadOnly);
    QTest::newRow("empty path") << "" << int(PIIODevice::ReadOnly);
    QTest::newRow("writing only") << "tolv.conf" << int(PIIODevice::WriteOnly);
}

void TestPIConfig::notRead()
{
    QFETCH(QString, path);
    QFETCH(int, mode);
    QTemporaryDir tmp;
    // Relative names go into the temporary directory and are written there first; an absolute or
    // empty path is used as it is, so the missing file never exists.
    const QString file = path.isEmpty() || path.startsWith('/') ? path : tmp.filePath(path);
    if (file.startsWith(tmp.path()))
        QVERIFY(writeFile(file, "sides_count = 3\n"));
    const PIConfig config(file, PIIODevice::DeviceMode(mode));
    QVERIFY(!config.isOpen());
    QVERIFY(config.allLeaves().empty());
    // With nothing read, any lookup falls back to its default.
    QCOMPARE(config.getValue("sides_count", "1"), PIString("1"));
    // Asked only to write, the file is left as it was.
    if (file.startsWith(tmp.path()))
        QCOMPARE(readFile(file), QByteArray("sides_count = 3\n"));
}

QTEST_APPLESS_MAIN(TestPIConfig)
#include "tst_piconfig.moc"
