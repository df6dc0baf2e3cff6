/*
 * Tests the ZV_Designer project model: ServerProject's chunked file format and its error boxes,
 * the script list, PacketVariable's byte form, PacketsList filtering, and the connection model
 * built from a BlockItem. Files go into a temporary folder that init() makes fresh for each slot.
 * They are written either through save() or as hand-built bytes from fileWith() and ChunkStream,
 * and are read back with load(). BoxCatcher catches and closes the message boxes that load() and
 * save() show. Every comparison of projects goes through fields(), so a mismatch names the field.
 * Several rows feed damaged or oversized counts to check that reading stops without taking in huge
 * or half-read values.
 */
#include "BlockItem.h"
#include "ChunkStream.h"
#include "TempFiles.h"
#include "ZV_project.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using ZV_Designer::Packet;
using ZV_Designer::PacketsList;
using ZV_Designer::PacketVariable;
using ZV_Designer::ServerProject;

namespace {

// Closes every message box the code under test shows while it lives, remembering title and text.
class BoxCatcher : public QObject {
public:
    BoxCatcher()
    {
        connect(&poll, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // Recorded as title, colon, text, which is the form of the expected messages in
                // loadRefuses_data.
                seen << box->windowTitle() + ": " + box->text();
                box->done(QMessageBox::Ok);
            }
        });
        // Polls every 5 ms. The boxes are modal, so this timer fires inside the box's own event
        // loop and closes it, which lets the call under test return.
        poll.start(5);
    }
    QStringList seen;

private:
    QTimer poll;
};

// Every field as text, so a comparison names the field that differs.
QStringList fields(const ServerProject& p)
{
    // Scripts are joined with |, so an empty entry still shows up as an extra separator.
    return {"version=" + QString::number(p.version),
            "scripts=" + p.scripts.join('|'),
            "ui=" + p.ui,
            "dat=" + p.dat,
            "var=" + p.var,
            "cm=" + p.cm,
            "main=" + p.mainScript};
}

ServerProject sampleProject()
{
    ServerProject p;
    p.version = 3;
    p.scripts = QStringList{"main.js", "lib/pumps.js"};
    p.ui = "/p/home.ui";
    p.dat = "/p/home.dat";
    p.var = "/p/home.var";
    p.cm = "/p/home.cm";
    p.mainScript = "main.js";
    return p;
}

QByteArray fileWith(const QByteArray& chunkData)
{
    // The file is the four magic bytes followed by the chunk data, streamed as one QByteArray: a
    // four-byte big-endian length, then the bytes.
    QByteArray file("OXPF");
    // Append mode makes the stream write after the magic instead of over it.
    QDataStream out(&file, QIODevice::WriteOnly | QIODevice::Append);
    out << chunkData;
    return file;
}

QByteArray fileWith(const ChunkStream& chunks)
{
    return fileWith(chunks.data());
}

// A list within a list, depth lists deep, around the number 1.
QVariant nestedLists(int depth)
{
    QVariant value = 1;
    for (int i = 0; i < depth; ++i)
        value = QVariantList{value};
    return value;
}

} // namespace

// Lets ServerProject serve as a QTest data column in saveThenLoadGivesEveryField_data.
Q_DECLARE_METATYPE(ServerProject)

class TestZVProject : public QObject {
    Q_OBJECT
private slots:
    void init();
    void saveThenLoadGivesEveryField_data();
    void saveThenLoadGivesEveryField();
    void fileLayout();
    void loadRefuses_data();
    void loadRefuses();
    void loadAccepts_data();
    void loadAccepts();
    void loadWithoutShowErrorsShowsNothing();
    void saveFailures();
    void failedWriteKeepsTheOldFile();
    void makeEmptyNames();
    void scriptFiles();
    void mainScriptText();
    void packetVariableBytes_data();
    void packetVariableBytes();
    void packetVariableLayout();
    void packetVariableFromDamagedBytes_data();
    void packetVariableFromDamagedBytes();
    void packetVariableRefusesWhatItCannotReadBack_data();
    void packetVariableRefusesWhatItCannotReadBack();
    void packetsList();
    void blockConnectionModel();

private:
    QScopedPointer<QTemporaryDir> dir;
};

void TestZVProject::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
}

void TestZVProject::saveThenLoadGivesEveryField_data()
{
    QTest::addColumn<ServerProject>("project");
    QTest::newRow("new project") << ServerProject();
    QTest::newRow("every field set") << sampleProject();
    ServerProject texts = sampleProject();
    // Two UTF-8 é characters, an empty name and a 5000-character name, with the version at
    // 2147483647, the largest qint32.
    texts.scripts = QStringList{QString::fromUtf8("\xc3\xa9t\xc3\xa9.js"), "", QString(5000, 'x')};
    texts.ui = QString::fromUtf8("/p/\xe2\x82\xac.ui");
    texts.version = 2147483647;
    QTest::newRow("long, empty and non-ASCII texts") << texts;
}

void TestZVProject::saveThenLoadGivesEveryField()
{
    QFETCH(ServerProject, project);
    const QString path = dir->filePath("home.proj");
    QVERIFY(project.save(path));
    ServerProject loaded;
    // Stale values show that load() overwrites each field, even with empty ones, rather than only
    // the fields the file sets.
    loaded.scripts = QStringList{"stale.js"};
    loaded.dat = "stale";
    QVERIFY(loaded.load(path, false));
    QCOMPARE(fields(loaded), fields(project));
}

void TestZVProject::fileLayout()
{
    const QString path = dir->filePath("new.proj");
    QVERIFY(ServerProject().save(path));
    // Chunks 1 to 7 in order: version 1, no scripts, five null texts.
    const QByteArray chunks = QByteArray::fromHex("82"
                                                  "010400000001"
                                                  "020400000000"
                                                  "0304ffffffff"
                                                  "0404ffffffff"
                                                  "0504ffffffff"
                                                  "0604ffffffff"
                                                  "0704ffffffff");
    // The length 0x2b is 43: one leading byte plus seven chunks of six bytes each, every chunk
    // being an id, a length byte of 4 and four data bytes.
    QCOMPARE(readFile(path).toHex(), (QByteArray("OXPF") + QByteArray::fromHex("0000002b") + chunks).toHex());
}

void TestZVProject::loadRefuses_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    const QString notProject = "Server Project: This file is not Ombrix project!";
    const QString badVersion = "Server Project: File version doesn`t match!";
    ChunkStream withoutVersion;
    // Has chunks 2 and 3 but no chunk 1, so the file opens but carries no version.
    withoutVersion.add(2, QStringList{"a.js"}).add(3, QString("x.ui"));

    QTest::newRow("empty file") << QByteArray() << notProject;
    QTest::newRow("shorter than the magic") << QByteArray("OXP") << notProject;
    // A valid body under a changed fourth magic byte, so the magic alone decides notProject.
    QTest::newRow("other magic") << fileWith(ChunkStream().add(1, qint32(1))).replace(0, 4, "OXPG") << notProject;
    QTest::newRow("chunk 1 missing") << fileWith(withoutVersion) << badVersion;
    QTest::newRow("version 0") << fileWith(ChunkStream().add(1, qint32(0))) << badVersion;
    QTest::newRow("negative version") << fileWith(ChunkStream().add(1, qint32(-4))) << badVersion;
    // Chunk 1 declares two bytes of content, too few for the four-byte version.
    QTest::newRow("version chunk too short") << fileWith(QByteArray::fromHex("82010200"
                                                                             "01"))
                                             << badVersion;
    // Magic with no chunk data at all is reported as a bad version, not as a foreign file.
    QTest::newRow("magic only") << QByteArray("OXPF") << badVersion;
    // The leading byte is 81 instead of the 82 that save() writes.
    QTest::newRow("chunk data of another version") << fileWith(QByteArray::fromHex("81"
                                                                                   "010400000001"))
                                                   << badVersion;
    // The stream claims 0x7fffffff bytes of chunk data but holds only eleven, so reading the chunk
    // data fails.
    QTest::newRow("length far past the end")
        << QByteArray("OXPF") + QByteArray::fromHex("7fffffff82010400000001") << badVersion;
}

void TestZVProject::loadRefuses()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = dir->filePath("bad.proj");
    QVERIFY(writeFile(path, content));
    ServerProject project = sampleProject();
    BoxCatcher boxes;
    QVERIFY(!project.load(path, true));
    QCOMPARE(boxes.seen, QStringList{message});
    // A refused file leaves every field of the project as it was before load().
    QCOMPARE(fields(project), fields(sampleProject()));
}

void TestZVProject::loadAccepts_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");

    // Chunk 9 comes first and is unknown; the reader skips its content and still finds chunks 1
    // and 3.
    QTest::newRow("extra chunk 9 is skipped")
        << fileWith(ChunkStream().add(9, QString("later")).add(1, qint32(1)).add(3, QString("a.ui")))
        << QStringList{"version=1", "scripts=", "ui=a.ui", "dat=", "var=", "cm=", "main="};
    QTest::newRow("newer version, chunks in any order")
        << fileWith(ChunkStream().add(7, QString("m.js")).add(2, QStringList{"m.js"}).add(1, qint32(5)))
        << QStringList{"version=5", "scripts=m.js", "ui=", "dat=", "var=", "cm=", "main=m.js"};
    // Chunk 4, which fills dat, appears twice.
    QTest::newRow("a repeated chunk: the later wins")
        << fileWith(ChunkStream().add(1, qint32(1)).add(4, QString("a.dat")).add(4, QString("b.dat")))
        << QStringList{"version=1", "scripts=", "ui=", "dat=b.dat", "var=", "cm=", "main="};
    // Chunk 2 holds only a count of 0x7fffffff scripts with no strings after it. The list is
    // dropped rather than read in part, and loading still succeeds.
    QTest::newRow("a script count beyond the data leaves the scripts empty")
        << fileWith(ChunkStream().add(1, qint32(1)).addContent(2, QByteArray::fromHex("7fffffff")))
        << QStringList{"version=1", "scripts=", "ui=", "dat=", "var=", "cm=", "main="};
    // The bytes 03 90 start a chunk 3 that the data cannot complete. Version and cm, read before
    // it, stay, and ui is left empty.
    QTest::newRow("chunks before a damaged one are kept")
        << fileWith(ChunkStream().add(1, qint32(2)).add(6, QString("c.cm")).data() + QByteArray::fromHex("0390"))
        << QStringList{"version=2", "scripts=", "ui=", "dat=", "var=", "cm=c.cm", "main="};
}

void TestZVProject::loadAccepts()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    const QString path = dir->filePath("ok.proj");
    QVERIFY(writeFile(path, content));
    // Starting from sample values shows that chunks missing from the file clear their fields
    // instead of keeping old values.
    ServerProject project = sampleProject();
    BoxCatcher boxes;
    QVERIFY(project.load(path, true));
    QVERIFY(boxes.seen.isEmpty());
    QCOMPARE(fields(project), expected);
}

void TestZVProject::loadWithoutShowErrorsShowsNothing()
{
    const QString empty = dir->filePath("empty.proj");
    QVERIFY(writeFile(empty, QByteArray()));
    const QString noVersion = dir->filePath("noversion.proj");
    QVERIFY(writeFile(noVersion, fileWith(ChunkStream().add(3, QString("x.ui")))));

    BoxCatcher boxes;
    ServerProject project;
    // An empty path fails without a box, even when errors are to be shown.
    QVERIFY(!project.load(QString(), true));
    QVERIFY(!project.load(dir->filePath("missing.proj"), false));
    QVERIFY(!project.load(empty, false));
    QVERIFY(!project.load(noVersion, false));
    // Runs the event loop once, so the catcher's timer gets a chance to catch any box that is up.
    QCoreApplication::processEvents();
    QVERIFY(boxes.seen.isEmpty());

    const QString missing = dir->filePath("missing.proj");
    // The same missing file with showErrors true gives exactly one box naming the path.
    QVERIFY(!project.load(missing, true));
    QCOMPARE(boxes.seen, QStringList{"Server Project: Can`t open \"" + missing + "\"!"});
}

void TestZVProject::saveFailures()
{
    BoxCatcher boxes;
    // An empty path is refused with no box.
    QVERIFY(!sampleProject().save(QString()));
    QVERIFY(boxes.seen.isEmpty());

    // A folder path and a path under folders that do not exist both fail to open, each with its
    // own box, in call order.
    QVERIFY(!sampleProject().save(dir->path()));
    const QString nowhere = dir->filePath("no/such/folder/p.proj");
    QVERIFY(!sampleProject().save(nowhere));
    QCOMPARE(boxes.seen,
             (QStringList{"Server Project: Can`t open \"" + dir->path() + "\"!",
                          "Server Project: Can`t open \"" + nowhere + "\"!"}));
}

// A write that fails half-way (here: the file size limit) reports false and leaves the old project whole.
void TestZVProject::failedWriteKeepsTheOldFile()
{
    const QString path = dir->filePath("home.proj");
    QVERIFY(ServerProject().save(path));
    const QByteArray before = readFile(path);

    ServerProject big = sampleProject();
    big.ui = QString(100000, 'u');
    rlimit old;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending the
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // 4096 bytes is far below what the new file needs, since its ui text alone is 100000
    // characters.
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = big.save(path);
    // The limit and the handler are restored before any QVERIFY. A failing check returns from the
    // slot and would leave them set for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!saved);
    QCOMPARE(readFile(path), before);
    // No second file, hidden or not, is left behind in the folder.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"home.proj"});
}

void TestZVProject::makeEmptyNames()
{
    ServerProject project;
    project.dat = "/keep/this.dat";
    // Empty ui, var and cm take the project's folder and base name with a new suffix; dat, which
    // is already set, is kept.
    project.makeEmptyNames("/p/home.proj");
    QCOMPARE(project.ui, QString("/p/home.ui"));
    QCOMPARE(project.dat, QString("/keep/this.dat"));
    QCOMPARE(project.var, QString("/p/home.var"));
    QCOMPARE(project.cm, QString("/p/home.cm"));

    ServerProject dotted;
    // The base name ends at the file name's first dot, and a dot in the folder name does not
    // count, so home.proj.bak gives home.ui under /p.d.
    dotted.makeEmptyNames("/p.d/home.proj.bak");
    QCOMPARE(dotted.ui, QString("/p.d/home.ui"));
}

void TestZVProject::scriptFiles()
{
    ServerProject project;
    // Empty names are refused, and the first script accepted becomes mainScript.
    QVERIFY(!project.addScriptFile(QString()));
    QVERIFY(project.addScriptFile("a.js"));
    QCOMPARE(project.mainScript, QString("a.js"));
    // Duplicates are matched case-sensitively: a.js a second time is refused, while A.js is added.
    QVERIFY(!project.addScriptFile("a.js"));
    QVERIFY(project.addScriptFile("A.js"));
    QVERIFY(project.addScriptFile("b.js"));
    QCOMPARE(project.scripts, (QStringList{"a.js", "A.js", "b.js"}));
    QCOMPARE(project.mainScript, QString("a.js"));

    project.dat = "d";
    // getAssFiles lists the scripts, then dat, then two more names that are still empty.
    QCOMPARE(project.getAssFiles(), (QStringList{"a.js", "A.js", "b.js", "d", "", ""}));

    project.removeScriptFile("b.js");
    QCOMPARE(project.mainScript, QString("a.js"));
    // Removing the main script makes the first remaining script main; removing a missing or empty
    // name changes nothing.
    project.removeScriptFile("a.js");
    QCOMPARE(project.scripts, QStringList{"A.js"});
    QCOMPARE(project.mainScript, QString("A.js"));
    project.removeScriptFile("missing.js");
    project.removeScriptFile(QString());
    QCOMPARE(project.scripts, QStringList{"A.js"});
    project.removeScriptFile("A.js");
    QVERIFY(project.scripts.isEmpty());
    QVERIFY(project.mainScript.isEmpty());
    QCOMPARE(project.getAssFiles(), (QStringList{"d", "", ""}));
}

void TestZVProject::mainScriptText()
{
    ServerProject project;
    QVERIFY(project.mainScriptText(QDir(dir->path())).isEmpty());
    QVERIFY(QDir(dir->path()).mkdir("js"));
    // The file holds a NUL byte followed by more bytes. The text returned stops at the NUL and is
    // decoded as UTF-8.
    QVERIFY(writeFile(dir->filePath("js/main.js"), QByteArray("print('\xc3\xa9');\n\0trailing", 20)));
    project.addScriptFile("js/main.js");
    QCOMPARE(project.mainScriptText(QDir(dir->path())), QString::fromUtf8("print('\xc3\xa9');\n"));
    // The script path is resolved against the given folder, so looking under js/ finds no
    // js/js/main.js and gives empty text.
    QVERIFY(project.mainScriptText(QDir(dir->filePath("js"))).isEmpty());
}

void TestZVProject::packetVariableBytes_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("no value") << QVariant();
    QTest::newRow("int") << QVariant(-12);
    QTest::newRow("double") << QVariant(0.5);
    QTest::newRow("text") << QVariant(QString("on"));
    QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02"));
    QTest::newRow("text list") << QVariant(QStringList{"a", "", "b c"});
    QTest::newRow("empty text list") << QVariant(QStringList());
    QTest::newRow("list") << QVariant(QVariantList{1, QString("two"), 3.5, QVariant()});
    QTest::newRow("empty list") << QVariant(QVariantList());
    QTest::newRow("map") << QVariant(QVariantMap{{"min", 0}, {"max", 100}, {"unit", QString("rpm")}});
    QTest::newRow("lists and maps within each other") << QVariant(
        QVariantMap{{"steps", QVariantList{QVariantMap{{"at", 1}}, QStringList{"x"}}}, {"none", QVariantMap()}});
}

void TestZVProject::packetVariableBytes()
{
    QFETCH(QVariant, value);
    PacketVariable variable;
    variable.name = "speed";
    variable.comment = "rpm";
    // The tag is set but comes back as 0, because the byte form does not carry it.
    variable.tag = 0x1122334455667788ull;
    variable.value = value;
    variable.index = 4;
    const PacketVariable back = PacketVariable::fromByteArray(variable.toByteArray());
    QCOMPARE(back.name, variable.name);
    QCOMPARE(back.comment, variable.comment);
    QCOMPARE(back.tag, quint64(0));
    // Comparing userType catches a value that compares equal but has changed type, such as a
    // QStringList read back as a QVariantList.
    QCOMPARE(back.value.userType(), value.userType());
    QCOMPARE(back.value, value);
    QCOMPARE(back.index, 4);
}

void TestZVProject::packetVariableLayout()
{
    PacketVariable variable;
    variable.name = "a";
    variable.value = 7;
    // 32 bytes in all. A leading byte comes first, then chunk 1 with the name a as a four-byte
    // length 2 and one UTF-16 unit. Chunk 2 holds the QVariant stream of int 7: type 2, null flag
    // 0, then the value. Chunk 3 holds index -1, and chunk 5 holds ffffffff, the form of a null
    // QString.
    const QByteArray expected = QByteArray::fromHex("82"
                                                    "0106"
                                                    "000000020061"
                                                    "0209"
                                                    "00000002"
                                                    "00"
                                                    "00000007"
                                                    "0304"
                                                    "ffffffff"
                                                    "0504"
                                                    "ffffffff");
    QCOMPARE(variable.toByteArray().toHex(), expected.toHex());
}

void TestZVProject::packetVariableFromDamagedBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("index");

    // Every damaged row expects an empty name, a null value and index -1, except where a chunk was
    // read whole before the damage.
    QTest::newRow("empty") << QByteArray() << QString() << QVariant() << -1;
    QTest::newRow("unknown chunk skipped")
        << ChunkStream().add(4, QString("x")).add(1, QString("n")).data() << "n" << QVariant() << -1;
    // Chunk 3 carries the index, here 2.
    QTest::newRow("list value read") << ChunkStream().add(2, QVariant(QVariantList{1})).add(3, qint32(2)).data()
                                     << QString() << QVariant(QVariantList{1}) << 2;
    // ChunkStream writes the hash directly; fromByteArray does not accept that type and leaves the
    // value null.
    QTest::newRow("value of a type that is not read")
        << ChunkStream().add(2, QVariant(QVariantHash{{"a", 1}})).data() << QString() << QVariant() << -1;
    // A variant list claiming two billion entries in a few bytes.
    QTest::newRow("count bomb in the value") << QByteArray::fromHex("82"
                                                                    "0209"
                                                                    "00000009"
                                                                    "00"
                                                                    "7fffffff")
                                             << QString() << QVariant() << -1;
    // Type 9 with one entry, whose value is type 8, a QVariantMap that claims 0x7fffffff pairs;
    // the guard applies inside nested values too.
    QTest::newRow("count bomb in a map within a list") << QByteArray::fromHex("82"
                                                                              "0212"
                                                                              "00000009"
                                                                              "00"
                                                                              "00000001"
                                                                              "00000008"
                                                                              "00"
                                                                              "7fffffff")
                                                       << QString() << QVariant() << -1;
    // Type 11, a QStringList, with the same huge count.
    QTest::newRow("count bomb in a text list") << QByteArray::fromHex("82"
                                                                      "0209"
                                                                      "0000000b"
                                                                      "00"
                                                                      "7fffffff")
                                               << QString() << QVariant() << -1;
    // 33 levels of lists are refused while 32 levels are read back whole, so nesting is bounded at
    // 32.
    QTest::newRow("lists nested past the bound")
        << ChunkStream().add(2, nestedLists(33)).data() << QString() << QVariant() << -1;
    QTest::newRow("lists nested up to the bound")
        << ChunkStream().add(2, nestedLists(32)).data() << QString() << nestedLists(32) << -1;
    // The first five bytes of a name chunk, cut off inside the string, give no name at all.
    QTest::newRow("cut short") << ChunkStream().add(1, QString("n")).data().left(5) << QString() << QVariant() << -1;
}

void TestZVProject::packetVariableRefusesWhatItCannotReadBack_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("hash") << QVariant(QVariantHash{{"a", 1}});
    QTest::newRow("lists nested past the bound") << nestedLists(33);
    QTest::newRow("list holding a hash") << QVariant(QVariantList{1, QVariantHash{{"a", 1}}});
}

void TestZVProject::packetVariableRefusesWhatItCannotReadBack()
{
    QFETCH(QVariant, value);
    PacketVariable variable;
    variable.name = "speed";
    variable.value = value;
    // The debug message is required, because ignoreMessage fails the test if that message is never
    // logged.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^PacketVariable \"speed\" cannot store a value of type "));
    // These rows are values that fromByteArray cannot read back, so toByteArray writes nothing at
    // all for them.
    QVERIFY(variable.toByteArray().isEmpty());
}

void TestZVProject::packetVariableFromDamagedBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(int, index);
    const PacketVariable variable = PacketVariable::fromByteArray(bytes);
    QCOMPARE(variable.name, name);
    QCOMPARE(variable.value, value);
    QCOMPARE(variable.index, index);
}

void TestZVProject::packetsList()
{
    Packet on;
    on.name = "on";
    on.flags = ZV_Designer::PacketCommand;
    Packet unnamed;
    unnamed.flags = ZV_Designer::PacketCommand | ZV_Designer::PacketAnswer;
    Packet state;
    state.name = "state";
    state.flags = ZV_Designer::PacketAnswer;
    Packet plain;
    plain.name = "plain";

    PacketsList list{on, unnamed, state, plain};
    // names() keeps list order, including the empty name of the unnamed packet.
    QCOMPARE(list.names(), (QStringList{"on", "", "state", "plain"}));
    // filter keeps packets that have any of the given flags. The unnamed packet with both flags
    // appears here and in the next filter, while plain, with no flags, never does.
    QCOMPARE(list.filter(ZV_Designer::PacketAnswer).names(), (QStringList{"", "state"}));
    QCOMPARE(list.filter(ZV_Designer::PacketCommand | ZV_Designer::PacketAnswer).names(),
             (QStringList{"on", "", "state"}));
    // An empty flag set matches nothing.
    QVERIFY(list.filter(ZV_Designer::PacketFlags()).isEmpty());

    // setPin writes the same source and target pins on every packet.
    list.setPin("out", "in");
    for (const Packet& packet : qAsConst(list)) {
        QCOMPARE(packet.sourcePin, QString("out"));
        QCOMPARE(packet.targetPin, QString("in"));
    }
    // clean drops packets without a name and keeps the rest in order.
    list.clean();
    QCOMPARE(list.names(), (QStringList{"on", "state", "plain"}));

    PacketsList unnamedOnly{unnamed, unnamed};
    // A list holding only unnamed packets becomes empty.
    unnamedOnly.clean();
    QVERIFY(unnamedOnly.isEmpty());
}

void TestZVProject::blockConnectionModel()
{
    BlockItem block;
    // Only pins with a non-empty device property become devices; spare has none and empty has an
    // empty one, so both are left out.
    block.addPin("pump")->setProperty("device", "ser://dev/ttyS0");
    block.addPin("spare");
    block.addPin("empty")->setProperty("device", "");
    block.addPin("valve")->setProperty("device", "eth://10.0.0.2");

    // The model is a chunk stream: chunk 1 holds the name conn, then one chunk 2 follows per
    // device. Each device chunk's content is itself a stream holding the device name, then its
    // path.
    ChunkStream model(ZV_Designer::blockConnectionModel(&block));
    QString name;
    QCOMPARE(model.read(), 1);
    QVERIFY(model.get(name));
    QCOMPARE(name, QString("conn"));
    QStringList devices;
    // Reading stops at the first chunk that is not 2.
    while (model.read() == 2) {
        ChunkStream device(model.content());
        QString deviceName, path;
        device.read();
        device.get(deviceName);
        device.read();
        device.get(path);
        devices << deviceName + "=" + path;
    }
    // Devices come out in pin order.
    QCOMPARE(devices, (QStringList{"pump=ser://dev/ttyS0", "valve=eth://10.0.0.2"}));
}

QTEST_MAIN(TestZVProject)
#include "tst_zv_project.moc"
