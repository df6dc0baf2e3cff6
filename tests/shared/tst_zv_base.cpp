/*
 * Tests the shared helper functions with Qt Test data tables: a _data slot adds named rows of
 * inputs and expected results, and the slot of the same name fetches one row at a time, calls the
 * helper and compares. The helpers covered are random identifiers, a 16-byte data digest, duration
 * text and the name{duration} form of variables, C-style names, path placeholders, and file and
 * executable lookup. Further checks cover the rows the about window lists and the resources
 * compiled into the shared bundle. The lookup tests create their files in a temporary folder, make
 * it the current directory for the single call, and restore the old directory before comparing.
 */
#include "AboutWindow.h"
#include "PICrypt.h"
#include "TempFiles.h"
#include "ZV_base.h"
#include "ZV_buildinfo.h"
#include "ZV_wire.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <set>

// Qt Test runs these private slots in declaration order, calls each name_data slot before the slot
// of the same name, and runs that slot once for every row the data slot added.
class TestZVBase : public QObject {
    Q_OBJECT
private slots:
    void generateIDVaries();
    void dataHashVectors_data();
    void dataHashVectors();
    void varDurTable_data();
    void varDurTable();
    void splitVarTable_data();
    void splitVarTable();
    void joinVarTable_data();
    void joinVarTable();
    void toCNameTable_data();
    void toCNameTable();
    void isCNameTable_data();
    void isCNameTable();
    void parsePathTable_data();
    void parsePathTable();
    void findFileTable_data();
    void findFileTable();
    void findExecutableTable_data();
    void findExecutableTable();
    void findExecutableBesideApplication();
    void initAboutRows();
    void sharedBundle_data();
    void sharedBundle();
};

void TestZVBase::generateIDVaries()
{
    // The set keeps only distinct values, so its size is the number of different IDs among the 64
    // draws; requiring more than 60 still lets up to three repeats through.
    std::set<uint32_t> seen;
    for (int i = 0; i < 64; ++i)
        seen.insert(generateID());
    // 64 random 32-bit values colliding down to a handful would mean the source is not random.
    QVERIFY(seen.size() > 60);
}

void TestZVBase::dataHashVectors_data()
{
    // Each expected digest is 32 lowercase hex characters, the exact text toHex must produce for
    // the QByteArray comparison to match.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("digest");
    QTest::newRow("empty") << QByteArray("") << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
    QTest::newRow("a") << QByteArray("a") << QByteArray("0cc175b9c0f1b6a831c399e269772661");
    QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
    QTest::newRow("message digest") << QByteArray("message digest") << QByteArray("f96b697d7cb7938d525a2f31aaf161d0");
    QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                              << QByteArray("c3fcd3d76192e4007dfb496cca67e13b");
    QTest::newRow("alphanumerics") << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
                                   << QByteArray("d174ab98d277d9f5a5611c2c9f419d9f");
    QTest::newRow("eight times 1234567890")
        << QByteArray("1234567890").repeated(8) << QByteArray("57edf4a22be3c955ac49da2e2107b67a");
    // QByteArray(3, '\0') holds three real bytes, unlike a string literal, which would stop at the
    // first NUL; the row checks that zero bytes are hashed as data.
    QTest::newRow("three zero bytes") << QByteArray(3, '\0') << QByteArray("693e9af84d3dfcc71e640e005bdc5e2e");
}

void TestZVBase::dataHashVectors()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, digest);
    // Every row must give exactly 16 bytes, whatever the input length, the empty input included.
    const PIByteArray d = dataHash(PIByteArray::fromQByteArray(input));
    QCOMPARE(d.size(), 16);
    QCOMPARE(d.toHex(), digest);

    // Bytes already read off the front are not part of the array any more.
    PIByteArray consumed = PIByteArray::fromQByteArray("xyz" + input);
    consumed.consume(3);
    QCOMPARE(dataHash(consumed).toHex(), digest);
}

void TestZVBase::varDurTable_data()
{
    // Results are in milliseconds. The text must split on spaces into exactly a number and a unit,
    // otherwise the result is 1: "10s", "", "1 s 2", a tab separator and "Inf" all give 1. An
    // unreadable or negative number gives 0, as does the lowercase keyword inf.
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint64>("ms");
    QTest::newRow("inf is endless") << "inf" << quint64(0);
    QTest::newRow("Inf is no keyword") << "Inf" << quint64(1);
    QTest::newRow("one piece") << "10s" << quint64(1);
    QTest::newRow("empty") << "" << quint64(1);
    QTest::newRow("three pieces") << "1 s 2" << quint64(1);
    // "ms" is read as minutes: 2 × 60,000 = 120,000 ms.
    QTest::newRow("ms means minutes") << "2 ms" << quint64(120000);
    // A year counts as 360 days, 360 × 86,400,000 = 31,104,000,000 ms, and a month as 30 days, 30
    // × 86,400,000 = 2,592,000,000 ms.
    QTest::newRow("year") << "1 y" << quint64(31104000000ULL);
    QTest::newRow("month") << "1 M" << quint64(2592000000ULL);
    QTest::newRow("day") << "2 d" << quint64(172800000);
    // 1.5 × 3,600,000 = 5,400,000 ms, so fractional numbers are accepted.
    QTest::newRow("fraction of an hour") << "1.5 h" << quint64(5400000);
    QTest::newRow("minute") << "3 min" << quint64(180000);
    QTest::newRow("second") << "5 sec" << quint64(5000);
    // An unknown unit leaves the number as milliseconds rather than failing.
    QTest::newRow("unknown unit is ms") << "3 x" << quint64(3);
    QTest::newRow("spaces around and between") << "   5    s  " << quint64(5000);
    QTest::newRow("tab is no separator") << "5\ts" << quint64(1);
    QTest::newRow("bad number") << "five s" << quint64(0);
    // 1.0009 s is 1000.9 ms, and the fraction is cut off, giving 1000, not rounded.
    QTest::newRow("truncated toward zero") << "1.0009 s" << quint64(1000);
    QTest::newRow("negative gives nothing") << "-5 s" << quint64(0);
    // 300,000,000 × 31,104,000,000 = 9,331,200,000,000,000,000, above 2^63 but below 2^64, so the
    // full unsigned 64-bit range must be used.
    QTest::newRow("above 2^63") << "300000000 y" << quint64(9331200000000000000ULL);
    // 1e30 years is far beyond 2^64 ms, and the result clamps to the largest value instead of
    // wrapping.
    QTest::newRow("beyond 64 bits saturates") << "1e30 y" << quint64(UINT64_MAX);
}

void TestZVBase::varDurTable()
{
    QFETCH(QString, text);
    QFETCH(quint64, ms);
    // The cast to quint64 makes the rows above 2^63 compare as unsigned values.
    QCOMPARE(quint64(varDur(text)), ms);
}

void TestZVBase::splitVarTable_data()
{
    // splitVar cuts at the first opening brace and at the last closing brace. Nothing is trimmed,
    // text after the closing brace is dropped, and a missing or empty duration comes back as inf.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("duration");
    QTest::newRow("no braces") << "temp"
                               << "temp"
                               << "inf";
    QTest::newRow("empty braces") << "temp{}"
                                  << "temp"
                                  << "inf";
    QTest::newRow("duration") << "temp{5 s}"
                              << "temp"
                              << "5 s";
    // With two closing braces, the duration runs to the last one, so the inner brace becomes part
    // of it.
    QTest::newRow("cut at the last closing brace") << "a{b}c}"
                                                   << "a"
                                                   << "b}c";
    QTest::newRow("text after the braces is lost") << "a{1 s}tail"
                                                   << "a"
                                                   << "1 s";
    // Without any closing brace there is no split at all, and the opening brace stays in the name.
    QTest::newRow("only an opening brace") << "a{b"
                                           << "a{b"
                                           << "inf";
    // Here the only closing brace comes before the opening one; the name still ends at the opening
    // brace, but the duration runs to the end of the text.
    QTest::newRow("closing brace before the opening one") << "a}b{c"
                                                          << "a}b"
                                                          << "c";
    // Blanks survive on both sides, while the single space after the closing brace is lost with
    // the rest of the tail.
    QTest::newRow("nothing trimmed") << " t { 2 h } "
                                     << " t "
                                     << " 2 h ";
    QTest::newRow("empty") << ""
                           << ""
                           << "inf";
}

void TestZVBase::splitVarTable()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, duration);
    const QPair<QString, QString> r = splitVar(text);
    QCOMPARE(r.first, name);
    QCOMPARE(r.second, duration);
}

void TestZVBase::joinVarTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("joined");
    QTest::newRow("duration") << "temp"
                              << "5 s"
                              << "temp{5 s}";
    QTest::newRow("empty duration") << "temp"
                                    << ""
                                    << "temp{}";
    QTest::newRow("inf kept") << "t"
                              << "inf"
                              << "t{inf}";
}

void TestZVBase::joinVarTable()
{
    QFETCH(QString, name);
    QFETCH(QString, duration);
    QFETCH(QString, joined);
    QCOMPARE(joinVar(name, duration), joined);
    // The round trip is checked only for a non-empty duration, because splitVar reads the empty
    // braces joinVar writes as inf, not as an empty string.
    if (!duration.isEmpty())
        QCOMPARE(splitVar(joined), qMakePair(name, duration));
}

void TestZVBase::toCNameTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cname");
    // The text is trimmed, and dots, blanks, colons, commas and tabs become underscores; a first
    // character that is not a letter or underscore gets an underscore in front. For example, " 1st
    // value.max " trims to "1st value.max", becomes "1st_value_max", and gets the prefix because
    // of the leading digit.
    QTest::newRow("digit first, dots and blanks") << " 1st value.max "
                                                  << "_1st_value_max";
    // A dash inside the name is kept, even though isCName rejects "a-b"; only a leading dash gets
    // the prefix.
    QTest::newRow("dash kept") << "a-b"
                               << "a-b";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only blanks") << "   "
                                 << "";
    QTest::newRow("colon comma tab") << "a:b,c\td"
                                     << "a_b_c_d";
    QTest::newRow("leading dot") << ".x"
                                 << "_x";
    QTest::newRow("underscore first") << "_ok"
                                      << "_ok";
    // Letters outside ASCII count as letters for the first character, while a non-letter such as
    // the degree sign gets the prefix.
    QTest::newRow("non-ASCII letter first") << QString::fromUtf8("ätsch") << QString::fromUtf8("ätsch");
    QTest::newRow("non-ASCII non-letter first") << QString::fromUtf8("°C") << QString::fromUtf8("_°C");
    QTest::newRow("dash first") << "-a"
                                << "_-a";
}

void TestZVBase::toCNameTable()
{
    QFETCH(QString, text);
    QFETCH(QString, cname);
    QCOMPARE(toCName(text), cname);
}

void TestZVBase::isCNameTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // Surrounding blanks are trimmed before checking. Letters of any script and underscores are
    // allowed anywhere, and decimal digits of any script are allowed only after the first
    // character. A dash, an inner blank, or a digit-like character that is not a decimal digit
    // makes the name invalid.
    QTest::newRow("dash") << "a-b" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("underscore and digit") << "_x1" << true;
    QTest::newRow("digit first") << "1x" << false;
    QTest::newRow("surrounding blanks trimmed") << "  name  " << true;
    QTest::newRow("inner blank") << "a b" << false;
    QTest::newRow("non-ASCII letters") << QString::fromUtf8("größe") << true;
    QTest::newRow("Arabic-Indic digit after a letter") << (QString("x") + QChar(0x0663)) << true;
    QTest::newRow("Arabic-Indic digit first") << QString(QChar(0x0663)) << false;
    QTest::newRow("superscript two is no decimal digit") << QString::fromUtf8("x²") << false;
}

void TestZVBase::isCNameTable()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(isCName(text), valid);
    // What toCName makes of a name with only letters, digits and separators is a valid name.
    if (valid)
        QVERIFY(isCName(toCName(text)));
}

void TestZVBase::parsePathTable_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expanded");
    // The lowercase placeholders $home, $downloads, $documents and $desktop are replaced wherever
    // they occur, and one slash is appended unless the text already ends with one. Separators
    // between entries are left alone, so in "$home:$home" only the last entry gets the slash, and
    // an empty path becomes "/".
    const QString home = QDir::homePath();
    QTest::newRow("home") << "$home/data" << home + "/data/";
    QTest::newRow("already ends with a slash") << "/tmp/"
                                               << "/tmp/";
    QTest::newRow("slash appended") << "/tmp"
                                    << "/tmp/";
    QTest::newRow("empty becomes the root") << ""
                                            << "/";
    QTest::newRow("case-sensitive") << "$HOME/x"
                                    << "$HOME/x/";
    QTest::newRow("downloads") << "$downloads"
                               << QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + '/';
    QTest::newRow("documents and desktop") << "$documents|$desktop"
                                           << QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + '|'
            + QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + '/';
    QTest::newRow("twice") << "$home:$home" << home + ':' + home + '/';
}

void TestZVBase::parsePathTable()
{
    QFETCH(QString, path);
    QFETCH(QString, expanded);
    QCOMPARE(parsePath(path), expanded);
}

void TestZVBase::findFileTable_data()
{
    // Each row lists files, relative to the temporary folder, that must exist before the lookup.
    // The row's file is tried as given, then with its extension replaced, first in the current
    // folder, then in the row's folder, and in include last. A hit comes back as the relative path
    // that matched, and a miss comes back as an empty string.
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("found");
    QTest::newRow("extension added in the current folder") << QStringList{"cfg.ini"} << "cfg"
                                                           << "ini"
                                                           << ""
                                                           << "cfg.ini";
    QTest::newRow("given file first") << QStringList{"cfg", "cfg.ini"} << "cfg"
                                      << "ini"
                                      << ""
                                      << "cfg";
    // Every suffix from the first dot on is replaced: "cfg.old.txt" with "ini" becomes "cfg.ini".
    QTest::newRow("suffix replaced") << QStringList{"cfg.ini"} << "cfg.old.txt"
                                     << "ini"
                                     << ""
                                     << "cfg.ini";
    QTest::newRow("in the given folder") << QStringList{"conf/cfg"} << "cfg"
                                         << "ini"
                                         << "conf"
                                         << "conf/cfg";
    QTest::newRow("extension in the given folder") << QStringList{"conf/cfg.ini"} << "cfg"
                                                   << "ini"
                                                   << "conf"
                                                   << "conf/cfg.ini";
    // The file exists both under include and under conf, and the conf copy wins because include is
    // searched after the given folder.
    QTest::newRow("include searched last") << QStringList{"include/cfg.ini", "conf/cfg.ini"} << "cfg"
                                           << "ini"
                                           << "conf"
                                           << "conf/cfg.ini";
    QTest::newRow("include without a folder") << QStringList{"include/cfg.ini"} << "cfg"
                                              << "ini"
                                              << ""
                                              << "include/cfg.ini";
    QTest::newRow("folder parts kept") << QStringList{"conf/sub/a.ini"} << "sub/a"
                                       << "ini"
                                       << "conf"
                                       << "conf/sub/a.ini";
    QTest::newRow("nothing anywhere") << QStringList{"other.ini"} << "cfg"
                                      << "ini"
                                      << "conf"
                                      << "";
    // The row's files include include/abs/cfg.ini, yet the absolute path finds nothing, so include
    // is not searched for an absolute path.
    QTest::newRow("absolute path not searched further")
        << QStringList{"include/cfg.ini", "include/abs/cfg.ini"} << "/abs/cfg"
        << "ini"
        << ""
        << "";
}

void TestZVBase::findFileTable()
{
    QFETCH(QStringList, present);
    QFETCH(QString, file);
    QFETCH(QString, ext);
    QFETCH(QString, dir);
    QFETCH(QString, found);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(touchFiles(QDir(tmp.path()), present));
    const QString old = QDir::currentPath();
    // findFile resolves relative names against the current directory. The old directory is
    // restored before QCOMPARE, which returns from the slot on failure, so later rows always start
    // from the original directory.
    QVERIFY(QDir::setCurrent(tmp.path()));
    const QString r = findFile(file, ext, dir);
    QDir::setCurrent(old);
    QCOMPARE(r, found);
}

void TestZVBase::findExecutableTable_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("found");
    // Every suffix of the file name is stripped before the lookup, and a hit is reported as an
    // absolute path. In the missing row, only "tool.bin" exists, but the name is stripped to
    // "tool", so nothing is found and the result is empty.
    QTest::newRow("suffix stripped") << QStringList{"tool"} << "tool.bin"
                                     << "tool";
    QTest::newRow("trailing dot stripped") << QStringList{"tool"} << "tool."
                                           << "tool";
    QTest::newRow("every suffix stripped") << QStringList{"tool"} << "tool.tar.gz"
                                           << "tool";
    // Stripping applies only to the last path component, so the dot in the folder name v1.2
    // survives.
    QTest::newRow("folder with a dot") << QStringList{"v1.2/tool"} << "v1.2/tool.exe"
                                       << "v1.2/tool";
    QTest::newRow("missing") << QStringList{"tool.bin"} << "tool.bin"
                             << "";
}

void TestZVBase::findExecutableTable()
{
    QFETCH(QStringList, present);
    QFETCH(QString, name);
    QFETCH(QString, found);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(touchFiles(QDir(tmp.path()), present));
    const QString old = QDir::currentPath();
    QVERIFY(QDir::setCurrent(tmp.path()));
    const QString r = findExecutable(name);
    QDir::setCurrent(old);
    // The expected relative path is made absolute from the temporary folder, matching the absolute
    // result findExecutable returns.
    QCOMPARE(r, found.isEmpty() ? QString() : QFileInfo(tmp.path() + '/' + found).absoluteFilePath());
    // An absolute path is looked up where it points.
    if (!found.isEmpty())
        QCOMPARE(findExecutable(tmp.path() + '/' + name), r);
}

void TestZVBase::findExecutableBesideApplication()
{
    // The process ID in the name keeps concurrent runs of this test binary from sharing the file
    // placed beside the application.
    const QString name = QString("zv_probe_%1").arg(QCoreApplication::applicationPid());
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(touchFiles(QDir(tmp.path()), {name}));
    // The same name now exists both in the future current directory and in the application's
    // directory; the result must be the latter, so the application's directory is searched before
    // the current one.
    QFile beside(QCoreApplication::applicationDirPath() + '/' + name);
    QVERIFY(beside.open(QIODevice::WriteOnly));
    beside.close();
    const QString old = QDir::currentPath();
    QVERIFY(QDir::setCurrent(tmp.path()));
    // The ".sh" suffix is stripped, so the lookup is for the bare probe name.
    const QString r = findExecutable(name + ".sh");
    QDir::setCurrent(old);
    // The file beside the application is removed before comparing, so it does not stay behind when
    // the comparison fails; QFileInfo can still give its absolute path afterwards.
    beside.remove();
    QCOMPARE(r, QFileInfo(beside).absoluteFilePath());
}

void TestZVBase::initAboutRows()
{
    // versions() must still be empty here, so no earlier slot in this binary may call initAbout.
    // After one call, the list holds six rows in this fixed order.
    QVERIFY(AboutWindow::versions().isEmpty());
    initAbout();
    const QList<AboutWindow::Row> versions = AboutWindow::versions();
    QCOMPARE(versions.size(), 6);
    QCOMPARE(versions.at(0), AboutWindow::Row("ZVK", QString(ZV_VERSION " (build %1)").arg(ZV_BUILD_NUMBER)));
    QCOMPARE(versions.at(1), AboutWindow::Row("Ui sync", QString::number(ZVWire::syncVersion)));
    QCOMPARE(versions.at(2), AboutWindow::Row("DOD", "1.17.1 (build 666)"));
    QCOMPARE(versions.at(3), AboutWindow::Row("Qt", QString(qVersion())));
    QCOMPARE(versions.at(4), AboutWindow::Row("PIP", "2.17.0 (build 666)"));
    QCOMPARE(versions.at(5), AboutWindow::Row("sodium", PICrypt::version().toQString()));
    QVERIFY(!versions.at(5).second.isEmpty());
    // Rows 0, 2 and 4 must read as dotted digits, a space, and "(build N)", with nothing before or
    // after.
    const QRegularExpression versionText("^\\d+(\\.\\d+)+ \\(build \\d+\\)$");
    for (int row : {0, 2, 4})
        QVERIFY2(versionText.match(versions.at(row).second).hasMatch(), qPrintable(versions.at(row).second));

    const QList<AboutWindow::Row> build = AboutWindow::buildInfo();
    QCOMPARE(build.size(), 4);
    // Arch is compared to one fixed value, so this slot passes only on builds for that
    // architecture.
    QCOMPARE(build.at(0), AboutWindow::Row("Arch", "x86_64"));
    QCOMPARE(build.at(1).first, QString("Compiler"));
    QVERIFY(!build.at(1).second.trimmed().isEmpty());
    QCOMPARE(build.at(2).first, QString("CMake"));
    QVERIFY(QRegularExpression("^\\d+\\.\\d+").match(build.at(2).second).hasMatch());
    QCOMPARE(build.at(3).first, QString("Date"));
    QVERIFY2(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$").match(build.at(3).second).hasMatch(),
             qPrintable(build.at(3).second));
}

void TestZVBase::sharedBundle_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("toolkit icon") << ":/icons/qt.png";
    QTest::newRow("splash") << ":/icons/splash.png";
    QTest::newRow("designer icon") << ":/icons/ZV_designer.png";
}

void TestZVBase::sharedBundle()
{
    QFETCH(QString, path);
    // Each path is looked up in the resources compiled into the binary; a missing resource gives a
    // null image, and the path is printed with the failure.
    QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QVERIFY(image.width() >= 64);
    // The authors file is checked for every row, so each row also fails if that resource is
    // missing or blank.
    QFile authors(":/AUTHORS.txt");
    QVERIFY(authors.open(QIODevice::ReadOnly | QIODevice::Text));
    QVERIFY(!authors.readAll().trimmed().isEmpty());
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, which applicationDirPath and applicationPid above
// rely on. The moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestZVBase)
#include "tst_zv_base.moc"
