// The structure check of resource bundles: what Qt's compiler writes passes and registers, and bundles
// whose header, tree, names or data point outside themselves, whose files hold or declare more than the
// bounds, or whose pictures decode to more pixels than the bounds, are refused for the reason that applies.
#include "CheckBundles.h"
#include "FileOpenWatch.h"
#include "PictureFiles.h"
#include "ZV_file_guard.h"
#include "ZV_rcc_check.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLibraryInfo>
#include <QResource>
#include <QTemporaryDir>
#include <QtTest>

// The panel's own bundles, compiled into the panel and into this test.
static void initPanelResources()
{
    // Registers the bundles linked into this test binary so that their files appear under ":/";
    // ordinaryBundlesPass_data calls this before it walks ":/".
    Q_INIT_RESOURCE(ui_tools);
    Q_INIT_RESOURCE(widgets);
    Q_INIT_RESOURCE(shared);
    Q_INIT_RESOURCE(fonts);
}

// Each test slot takes its rows from the _data slot of the same name, and every row hands
// checkRccBundle one bundle together with the verdict expected of it.
class TestRccCheck : public QObject {
    Q_OBJECT
private slots:
    void wellFormedBundles_data();
    void wellFormedBundles();
    void malformedBundles_data();
    void malformedBundles();
    void bundleCutAnywhere_data();
    void bundleCutAnywhere();
    void declaredSizes_data();
    void declaredSizes();
    void pictureBounds_data();
    void pictureBounds();
    void ordinaryBundlesPass_data();
    void ordinaryBundlesPass();
    void drawingsReadNothingTheyName_data();
    void drawingsReadNothingTheyName();
};

// The variant names a fixture bundle that both checkBundlePath and checkBundle resolve. The
// "empty" row is still registered with Qt, but it has no files to read back.
void TestRccCheck::wellFormedBundles_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<bool>("hasFiles");
    QTest::newRow("format 1") << "v1" << true;
    QTest::newRow("format 2") << "v2" << true;
    QTest::newRow("format 3") << "v3" << true;
    QTest::newRow("uncompressed") << "plain" << true;
    QTest::newRow("zstd compressed") << "zstd" << true;
    QTest::newRow("no files") << "empty" << false;
}

// A bundle has to pass the check with an empty problem text and then be registered and read by Qt
// itself, so that the check accepts what Qt accepts.
void TestRccCheck::wellFormedBundles()
{
    QFETCH(QString, variant);
    QFETCH(bool, hasFiles);
    const QString path = checkBundlePath(variant);
    const QByteArray bytes = checkBundle(variant);
    QVERIFY(!bytes.isEmpty());
    QString problem;
    QVERIFY2(checkRccBundle(bytes, &problem), qPrintable(problem));
    QVERIFY(problem.isEmpty());

    QVERIFY(QResource::registerResource(path));
    if (hasFiles) {
        QFile a(":/a.txt"), text(":/long.txt"), c(":/sub/deep/c.txt");
        QVERIFY(a.open(QIODevice::ReadOnly) && text.open(QIODevice::ReadOnly) && c.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), QByteArray("alpha\n"));
        // long.txt is compared only by its size of 7600 bytes.
        QCOMPARE(text.readAll().size(), 7600);
        QCOMPARE(c.readAll(), QByteArray("gamma\n"));
    }
    // Unregistering leaves no fixture registered when the next row runs.
    QVERIFY(QResource::unregisterResource(path));
}

// Each row corrupts one spot of the uncompressed fixture and gives the text that the refusal
// reason must contain. The put32 offsets name the header fields: 4 is the format version, 8 the
// tree, 12 the data, 16 the names, and 20 the format 3 feature flags.
void TestRccCheck::malformedBundles_data()
{
    QTest::addColumn<QByteArray>("bundle");
    QTest::addColumn<QString>("problem");

    // The "plain" fixture is held as v2. Every change is made to a copy of it.
    const QByteArray v2 = checkBundle("plain"), v3 = checkBundle("v3");
    QVERIFY(!v2.isEmpty() && !v3.isEmpty());
    // The layout is read from the unchanged bytes. Each change keeps the bundle's size, so these
    // offsets stay valid in every copy. Node 0 is the root, which is why each named node must be
    // above 0.
    const BundleLayout at(v2);
    const int sub = at.named("sub"), deep = at.named("deep"), a = at.named("a.txt"), b = at.named("b.txt");
    QVERIFY(sub > 0 && deep > 0 && a > 0 && b > 0);
    // Because the copy is taken inside the lambda, each row starts again from the untouched v2.
    auto changed = [&](const std::function<void(QByteArray&)>& change) {
        QByteArray copy = v2;
        change(copy);
        return copy;
    };

    QTest::newRow("empty") << QByteArray() << "shorter than a header";
    // The header of format 2 ends after 20 bytes, so 19 bytes is one short. Format 3 adds 4 bytes
    // of flags at 20, and cutting it to 22 leaves them half present.
    QTest::newRow("19 bytes") << v2.left(19) << "shorter than a header";
    QTest::newRow("format 3 without its flags") << v3.left(22) << "shorter than a header";
    // Only the first byte of the magic is changed.
    QTest::newRow("another magic") << changed([](QByteArray& x) { x[0] = 'Q'; }) << "no resource magic";
    QTest::newRow("format 0") << changed([](QByteArray& x) { put32(x, 4, 0); }) << "unknown format version 0";
    QTest::newRow("format 4") << changed([](QByteArray& x) { put32(x, 4, 4); }) << "unknown format version 4";
    // A tree that starts exactly at the end of the bundle has no bytes in it.
    QTest::newRow("tree at the end") << changed([](QByteArray& x) { put32(x, 8, x.size()); })
                                     << "a section starts outside the bundle";
    // 0xFFFFFF00 read as a signed 32-bit value is -256, which lies before the start of the bundle.
    QTest::newRow("data before the start, read signed")
        << changed([](QByteArray& x) { put32(x, 12, 0xFFFFFF00u); }) << "a section starts outside the bundle";
    // 0x7FFFFFF0 stays positive when read signed, but it lies far past the end.
    QTest::newRow("names far out") << changed([](QByteArray& x) { put32(x, 16, 0x7FFFFFF0u); })
                                   << "a section starts outside the bundle";
    QByteArray v3Flags = v3;
    // 0x8 is a feature bit the check does not know.
    put32(v3Flags, 20, 0x8);
    QTest::newRow("unknown feature of format 3") << v3Flags << "unknown format features";
    // The tree is moved so that only nodeSize - 1 bytes remain after it, one short of a root node.
    QTest::newRow("tree without a whole root")
        << changed([&](QByteArray& x) { put32(x, 8, x.size() - at.nodeSize + 1); }) << "no root node";
    // A node's 16-bit flags sit 4 bytes into it. Clearing them makes the root read as a file.
    QTest::newRow("root as a file") << changed([&](QByteArray& x) { put16(x, at.node(0) + 4, 0); })
                                    << "the root is not a directory";
    // A directory's 32-bit child count sits 6 bytes into the node, and its first child index sits
    // 10 bytes in.
    QTest::newRow("children beyond the tree") << changed([&](QByteArray& x) { put32(x, at.node(0) + 6, 1000); })
                                              << "the children of node 0 lie outside the tree";
    // 0xFFFFFFFF is -1 when read signed and about four billion when read unsigned, so the children
    // lie outside the tree either way.
    QTest::newRow("a negative child count") << changed([&](QByteArray& x) { put32(x, at.node(sub) + 6, 0xFFFFFFFFu); })
                                            << QString("the children of node %1 lie outside the tree").arg(sub);
    // Making the first child index point at the node itself would form a cycle. The check reports
    // that as children lying outside the tree.
    QTest::newRow("a directory its own child") << changed([&](QByteArray& x) { put32(x, at.node(sub) + 10, sub); })
                                               << QString("the children of node %1 lie outside the tree").arg(sub);
    // Pointing deep's children at index 0 would make the root a descendant of itself.
    QTest::newRow("a directory that holds the root")
        << changed([&](QByteArray& x) { put32(x, at.node(deep) + 10, 0); })
        << QString("the children of node %1 lie outside the tree").arg(deep);
    // The root's children come first, then the first directory's: one more for the root takes one of those.
    QTest::newRow("a node with two parents")
        << changed([&](QByteArray& x) { put32(x, at.node(0) + 6, get32(x, at.node(0) + 6) + 1); }) << "two parents";
    // A node's name offset sits at its start and is relative to the names section.
    QTest::newRow("a name outside the bundle") << changed([&](QByteArray& x) { put32(x, at.node(a), x.size()); })
                                               << QString("the name of node %1 lies outside the bundle").arg(a);
    // A name is a 16-bit count of UTF-16 units. 0x7FFF units is 65534 bytes, more than the fixture
    // holds.
    QTest::newRow("a name longer than the bundle")
        << changed([&](QByteArray& x) { put16(x, at.names + get32(x, at.node(b)), 0x7FFF); })
        << QString("the name of node %1 lies outside the bundle").arg(b);
    // 0x8001 read as signed 16 bits is -32767.
    QTest::newRow("a name length negative when read signed")
        << changed([&](QByteArray& x) { put16(x, at.names + get32(x, at.node(b)), 0x8001); })
        << QString("the name of node %1 lies outside the bundle").arg(b);
    // None of these names can be a single path component: empty, ".", "..", and one that holds a
    // slash.
    for (const char* name : {"", ".", "..", "a/b"}) {
        // The name of b.txt, five characters long, rewritten in place.
        QTest::newRow(qPrintable(QString("a node named \"%1\"").arg(name))) << changed([&](QByteArray& x) {
            const qint64 at16 = at.names + get32(x, at.node(b));
            // The characters are written six bytes after the length field. For "" the padding
            // yields "xxxxx" and left(1) keeps "x", while the length written is 0. For "a/b" all
            // three characters are kept.
            const QString text = QString(name).leftJustified(5, QChar('x')).left(qMax(int(strlen(name)), 1));
            put16(x, at16, quint16(strlen(name)));
            for (int i = 0; i < text.size(); ++i)
                put16(x, at16 + 6 + 2 * i, text.at(i).unicode());
        }) << QString("node %1 has a name no path can hold").arg(b);
    }
    // For a file, offset 10 holds its data offset, relative to the data section.
    QTest::newRow("data outside the bundle") << changed([&](QByteArray& x) { put32(x, at.node(a) + 10, 0xFFFFFFF0u); })
                                             << QString("the data of node %1 lies outside the bundle").arg(a);
    // A file's data opens with a 32-bit length. Setting it to the bundle's size runs the data past
    // the end.
    QTest::newRow("data longer than the bundle")
        << changed([&](QByteArray& x) { put32(x, at.data + get32(x, at.node(a) + 10), x.size()); })
        << QString("the data of node %1 lies outside the bundle").arg(a);
    // Flag 0x01 marks the data compressed, and a length of 3 leaves less than the 4 bytes that
    // declare the uncompressed size.
    QTest::newRow("compressed data without its size") << changed([&](QByteArray& x) {
        put16(x, at.node(a) + 4, 0x01);
        put32(x, at.data + get32(x, at.node(a) + 10), 3);
    }) << QString("the compressed data of node %1 is cut short").arg(a);
    // 0x10 is a node flag the check does not know.
    QTest::newRow("unknown node flags") << changed([&](QByteArray& x) { put16(x, at.node(b) + 4, 0x10); })
                                        << QString("node %1 has unknown flags").arg(b);
}

// The second call, made without asking for a reason, must refuse too, so the verdict does not
// depend on the out-parameter.
void TestRccCheck::malformedBundles()
{
    QFETCH(QByteArray, bundle);
    QFETCH(QString, problem);
    QString why;
    QVERIFY(!checkRccBundle(bundle, &why));
    QVERIFY2(why.contains(problem), qPrintable(why));
    QVERIFY(!checkRccBundle(bundle));
}

void TestRccCheck::bundleCutAnywhere_data()
{
    QTest::addColumn<QString>("variant");
    QTest::newRow("format 1") << "v1";
    QTest::newRow("format 2") << "v2";
    QTest::newRow("format 3, zstd") << "zstd";
}

// Every prefix from 0 bytes up to one byte short of the whole must be refused. A bundle of 300
// bytes therefore gives 300 checks.
void TestRccCheck::bundleCutAnywhere()
{
    QFETCH(QString, variant);
    const QByteArray bytes = checkBundle(variant);
    // The uncut bundle must pass first, so each refusal below can only come from the cut.
    QVERIFY(checkRccBundle(bytes));
    for (int size = 0; size < bytes.size(); ++size)
        QVERIFY2(!checkRccBundle(bytes.left(size)), qPrintable(QString("cut to %1 bytes").arg(size)));
}

void TestRccCheck::declaredSizes_data()
{
    QTest::addColumn<QByteArray>("bundle");
    QTest::addColumn<QString>("problem");

    // Qt allocates what a compressed file declares (zlib: the 4 bytes that open its data; zstd: the size in
    // its frame header) whenever the file is opened.
    const QByteArray zlib = checkBundle("v2"), zstd = checkBundle("zstd");
    QVERIFY(!zlib.isEmpty() && !zstd.isEmpty());
    const BundleLayout zlibAt(zlib), zstdAt(zstd);
    // A zlib file of the bundle declaring size, the file's flags made compressed first.
    auto declaring = [&](QByteArray bundle, const QString& file, quint32 size) {
        const int node = zlibAt.named(file);
        put16(bundle, zlibAt.node(node) + 4, 0x01);
        put32(bundle, zlibAt.content(node), size);
        return bundle;
    };
    // The zstd file long.txt with its frame header replaced: magic, descriptor, then what it announces.
    auto zstdHeader = [&](const QByteArray& header) {
        QByteArray bundle = zstd;
        bundle.replace(zstdAt.content(zstdAt.named("long.txt")), header.size(), header);
        return bundle;
    };
    // The expected texts fix the per-file bound: bound + 1 is reported as 33554433, so bound is
    // 33554432 (32 MiB). The total for all files is twice that, 67108864.
    const quint32 bound = quint32(maxBundleFileSize);

    // An empty problem means the bundle must be accepted. Every string contains the empty string,
    // so the reason check holds trivially for such rows.
    QTest::newRow("what Qt's compiler wrote") << zlib << QString();
    // 0x7ff00000 is 2047 × 1048576 = 2146435072.
    QTest::newRow("a file declaring 2047 MiB") << bundleDeclaring(0x7ff00000u) << "holds 2146435072 bytes";
    QTest::newRow("a file declaring the bound") << declaring(zlib, "long.txt", bound) << QString();
    QTest::newRow("a file declaring one byte more") << declaring(zlib, "long.txt", bound + 1) << "holds 33554433 bytes";
    // b.txt and c.txt stay stored: six and five bytes.
    QTest::newRow("two files declaring the total with the stored ones")
        << declaring(declaring(zlib, "long.txt", bound), "a.txt", bound - 11) << QString();
    // 33554432 + 33554432 + 6 + 5 = 67108875, eleven bytes past the total. The row before it
    // passes because it declares bound - 11 for a.txt.
    QTest::newRow("two files declaring the bound each, stored ones beside them")
        << declaring(declaring(zlib, "long.txt", bound), "a.txt", bound) << "the files hold more than 67108864 bytes";
    // b.txt is declared as 1 byte in place of its 6 stored ones, but the two full files plus 1 + 5
    // still pass the total.
    QTest::newRow("three files within the bound, past it together")
        << declaring(declaring(declaring(zlib, "long.txt", bound), "a.txt", bound), "b.txt", 1)
        << "the files hold more than";
    // Descriptor 0xE0 sets single segment and an 8-byte content size. The 8 bytes read
    // little-endian give 0x80000000 = 2147483648.
    QTest::newRow("a zstd frame declaring 2 GiB") << zstdHeader(QByteArray::fromHex("28b52ffd"
                                                                                    "e0"
                                                                                    "0000008000000000"))
                                                  << "holds 2147483648 bytes";
    // Descriptor 0x00 carries no content size field, and 0x58 is the window descriptor that
    // follows it.
    QTest::newRow("a zstd frame declaring no size") << zstdHeader(QByteArray::fromHex("28b52ffd"
                                                                                      "00"
                                                                                      "58"))
                                                    << "declares no size";
}

// The bundle passes exactly when no problem is expected, and a refusal must give the expected
// text.
void TestRccCheck::declaredSizes()
{
    QFETCH(QByteArray, bundle);
    QFETCH(QString, problem);
    QString why;
    QCOMPARE(checkRccBundle(bundle, &why), problem.isEmpty());
    QVERIFY2(why.contains(problem), qPrintable(why));
}

void TestRccCheck::pictureBounds_data()
{
    QTest::addColumn<QByteArray>("bundle");
    QTest::addColumn<QString>("problem");

    // A fully transparent 8000 × 8000 PNG compresses to very few bytes, but it would decode to
    // 64000000 pixels.
    const QByteArray huge = transparentPng(8000, 8000);
    const QStringList stored{"--no-compress"};
    // 64 million pixels, 256 MB once decoded, in a bundle of less than a kilobyte.
    const QByteArray small = compiledBundle({{"huge.png", huge}});
    QVERIFY2(!small.isEmpty() && small.size() < 1024, qPrintable(QString::number(small.size())));
    QTest::newRow("an 8000 x 8000 PNG, compressed") << small << "is a picture of 64000000 pixels";
    // A bundle passed "--no-compress" stores its files as they are, so the same picture is checked
    // uncompressed.
    QTest::newRow("an 8000 x 8000 PNG, stored") << compiledBundle({{"huge.png", huge}}, stored) << "64000000 pixels";
    QTest::newRow("an 8000 x 8000 PNG, compressed by zstd")
        << compiledBundle({{"huge.png", huge}}, {"--compress-algo", "zstd"}) << "64000000 pixels";
    // The names ending in .txt and .svg show that the content is sniffed rather than trusted by
    // name.
    QTest::newRow("an 8000 x 8000 PNG named as text") << compiledBundle({{"huge.txt", huge}}) << "64000000 pixels";
    QTest::newRow("an 8000 x 8000 PNG named as a drawing") << compiledBundle({{"huge.svg", huge}}) << "64000000 pixels";

    const QByteArray largest = transparentPng(4096, 4096);
    // 4096 × 4096 = 16777216 pixels is accepted. One more row, 4096 × 4097, gives 16781312 and is
    // refused.
    QTest::newRow("a picture of the bound") << compiledBundle({{"a.png", largest}}) << QString();
    QTest::newRow("a picture one row past it")
        << compiledBundle({{"a.png", transparentPng(4096, 4097)}}) << "is a picture of 16781312 pixels";
    const QByteArray twelve = transparentPng(4096, 3000);
    // Each picture has 12288000 pixels. Two make 24576000, under the total of 33554432, but three
    // make 36864000, which is over it.
    QTest::newRow("two pictures of 12 million pixels")
        << compiledBundle({{"a.png", twelve}, {"b.png", twelve}}) << QString();
    QTest::newRow("three pictures of 12 million pixels")
        << compiledBundle({{"a.png", twelve}, {"b.png", twelve}, {"sub/c.jpg", twelve}})
        << "the pictures hold more than 33554432 pixels";

    // 100000 × 100000 = 10000000000, more than 32 bits hold, so the reported count must not wrap.
    QTest::newRow("a drawing of 100000 x 100000 by default")
        << compiledBundle({{"d.svg", svgDrawing(100000, 100000)}}) << "is a picture of 10000000000 pixels";
    QTest::newRow("that drawing named as a PNG")
        << compiledBundle({{"d.png", svgDrawing(100000, 100000)}}) << "10000000000 pixels";
    QTest::newRow("that drawing compressed by gzip")
        << compiledBundle({{"d.svgz", gzipped(svgDrawing(100000, 100000))}}) << "10000000000 pixels";
    // Qt's SVG reader looks for the drawing in the first bytes, but draws one it finds later when the name
    // says it is a drawing.
    const QByteArray late = QByteArray(300, ' ') + svgDrawing(9000, 9000);
    // 9000 × 9000 = 81000000. Under a .txt name the same bytes pass, since they do not open like a
    // drawing.
    QTest::newRow("a drawing after 300 spaces") << compiledBundle({{"d.svg", late}}) << "81000000 pixels";
    QTest::newRow("that text named otherwise") << compiledBundle({{"d.txt", late}}) << QString();
    // An X bitmap declares its size in its #define lines, here 5000 × 5000 = 25000000.
    QTest::newRow("an X bitmap named as text") << compiledBundle(
        {{"x.txt", "#define a_width 5000\n#define a_height 5000\nstatic char a_bits[] = {\n0x00 };\n"}})
                                               << "25000000 pixels";
    QTest::newRow("an ordinary drawing") << compiledBundle({{"d.svg", svgDrawing(48, 48)}}) << QString();
    // Qt parses a whole drawing to learn its size; a gzip stream it takes for a compressed drawing.
    const QByteArray long1 = QByteArray(1 << 20, ' ') + svgDrawing(48, 48);
    // One drawing of about 1 MiB passes. Three of them, one gzipped, pass the 2097152-byte total
    // for drawings, so the gzipped one counts at its unpacked size.
    QTest::newRow("a drawing of 1 MiB") << compiledBundle({{"d.svg", long1}}) << QString();
    QTest::newRow("three of them") << compiledBundle({{"a.svg", long1}, {"b.svg", long1}, {"c.svgz", gzipped(long1)}})
                                   << "the drawings hold more than 2097152 bytes";
    // Any gzip stream counts toward the drawing total, whatever its name.
    QTest::newRow("a gzip stream of 40 MiB") << compiledBundle({{"d.dat", gzipped(QByteArray(40 << 20, ' '))}})
                                             << "the drawings hold more than 2097152 bytes";

    // The logical screen counts: 5000 × 5000 = 25000000, even though the only frame is 1 × 1. In
    // the next row the frames multiply, 1500 × 1500 × 10 = 22500000.
    QTest::newRow("a GIF whose screen is larger than its frame")
        << compiledBundle({{"a.gif", gifAnimation(5000, 5000, 1, 1, 1)}}) << "is a picture of 25000000 pixels";
    QTest::newRow("a GIF of 10 frames of 1500 x 1500")
        << compiledBundle({{"a.gif", gifAnimation(1500, 1500, 1500, 1500, 10)}}) << "is a picture of 22500000 pixels";
    QTest::newRow("an ordinary animation")
        << compiledBundle({{"a.gif", gifAnimation(64, 64, 64, 64, 30)}}) << QString();
    // The size in the icon's directory entry is not what counts; the PNG inside it is, at 5000 ×
    // 5000 = 25000000.
    QTest::newRow("an icon whose 16 x 16 image is a 5000 x 5000 PNG")
        << compiledBundle({{"a.ico", iconHoldingPng(transparentPng(5000, 5000))}}) << "25000000 pixels";
    QByteArray icon;
    QBuffer iconBuffer(&icon);
    QVERIFY(iconBuffer.open(QIODevice::WriteOnly) && QImage(48, 48, QImage::Format_ARGB32).save(&iconBuffer, "ico"));
    QTest::newRow("an icon as Qt writes it") << compiledBundle({{"a.ico", icon}}) << QString();

    // Qt's readers take these for pictures, but read no size from them.
    const QList<QPair<QString, QByteArray>> unsized{{"a.png", pngSignature + QByteArray(100, 'x')},
                                                    {"a.gif", "GIF89a"},
                                                    {"a.jpg", QByteArray("\xff\xd8\xff\xe0") + QByteArray(40, 'x')},
                                                    {"a.bmp", "BM" + QByteArray(60, 'x')},
                                                    {"a.ppm", "P6\n#\n"},
                                                    {"a.xpm", "/* XPM */\nstatic char* x[] = {\n\"junk\"};\n"}};
    for (const auto& file : unsized)
        QTest::newRow(qPrintable(file.first + " whose header gives no size"))
            << compiledBundle({file}) << "is a picture whose size its header does not give";
    // XML that is no drawing passes.
    QTest::newRow("XML that is no drawing")
        << compiledBundle({{"data.xml", "<?xml version=\"1.0\"?><data/>\n"}}) << QString();

    // 40 MiB is 41943040 bytes, over the per-file bound. 32 MiB, the next row, is exactly the
    // bound and passes.
    QTest::newRow("a stored file of 40 MiB")
        << compiledBundle({{"big.bin", QByteArray(40 << 20, 'x')}}, stored) << "holds 41943040 bytes";
    QTest::newRow("a stored file of the bound")
        << compiledBundle({{"big.bin", QByteArray(32 << 20, 'x')}}, stored) << QString();
    const QByteArray third(24 << 20, 'x');
    // 3 × 25165824 = 75497472, over the 67108864 total.
    QTest::newRow("three stored files of 24 MiB")
        << compiledBundle({{"a.bin", third}, {"b.bin", third}, {"c.bin", third}}, stored)
        << "the files hold more than 67108864 bytes";
}

// The emptiness check catches a bundle that failed to compile before its verdict is compared.
void TestRccCheck::pictureBounds()
{
    QFETCH(QByteArray, bundle);
    QFETCH(QString, problem);
    QVERIFY(!bundle.isEmpty());
    QString why;
    QCOMPARE(checkRccBundle(bundle, &why), problem.isEmpty());
    QVERIFY2(why.contains(problem), qPrintable(why));
}

// These rows hold real bundles that must all pass.
void TestRccCheck::ordinaryBundlesPass_data()
{
    QTest::addColumn<QByteArray>("bundle");

    // Every file under ":/" except Qt's own qt-project.org entries is collected, and mid(2) strips
    // the ":/" prefix to get its path in the bundle.
    initPanelResources();
    BundleFiles own;
    QDirIterator it(":/", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.startsWith(":/qt-project.org"))
            own << qMakePair(path.mid(2), readFile(path));
    }
    QVERIFY(own.size() > 20);
    QTest::newRow("the panel's own resources") << compiledBundle(own);
    QTest::newRow("the panel's own resources, stored") << compiledBundle(own, {"--no-compress"});

    // Every bundle of Qt's examples that the resource compiler makes from what the package installs.
    const QString examples = QLibraryInfo::location(QLibraryInfo::ExamplesPath);
    // Each .qrc under the examples path is compiled into a numbered .rcc in a temporary directory.
    // A .qrc that fails to compile is skipped, and more than 20 must succeed.
    QDirIterator qrcs(examples, {"*.qrc"}, QDir::Files, QDirIterator::Subdirectories);
    QTemporaryDir out;
    int made = 0;
    while (qrcs.hasNext()) {
        const QString qrc = qrcs.next();
        const QString rcc = out.filePath(QString("%1.rcc").arg(made));
        if (runRcc({qrc}, rcc)) {
            QTest::newRow(qPrintable(QDir(examples).relativeFilePath(qrc))) << readFile(rcc);
            ++made;
        }
    }
    QVERIFY2(made > 20, qPrintable(examples));
}

// When a bundle is refused, its reason is printed.
void TestRccCheck::ordinaryBundlesPass()
{
    QFETCH(QByteArray, bundle);
    QVERIFY(!bundle.isEmpty());
    QString why;
    QVERIFY2(checkRccBundle(bundle, &why), qPrintable(why));
}

void TestRccCheck::drawingsReadNothingTheyName_data()
{
    QTest::addColumn<QString>("reference");
    // "%1" becomes the marker directory. The relative form resolves against the working directory,
    // which the test sets to that directory.
    QTest::newRow("a path") << "%1/marker.png";
    QTest::newRow("a relative path") << "marker.png";
}

// Qt loads the pictures a drawing names while it reads the drawing's size, before any form is shown.
void TestRccCheck::drawingsReadNothingTheyName()
{
    QFETCH(QString, reference);
    QTemporaryDir markers;
    QVERIFY(markers.isValid());
    // The marker is a 4 × 4 red PNG. The drawing below names it as its image.
    QImage marker(4, 4, QImage::Format_RGB32);
    marker.fill(Qt::red);
    QVERIFY(marker.save(markers.filePath("marker.png")));
    const QByteArray drawing = QString("<svg xmlns='http://www.w3.org/2000/svg' "
                                       "xmlns:xlink='http://www.w3.org/1999/xlink' width='48' height='48'>"
                                       "<image width='48' height='48' xlink:href='%1'/></svg>")
                                   .arg(reference.arg(markers.path()))
                                   .toUtf8();
    const QByteArray bundle = compiledBundle({{"d.svg", drawing}});
    QVERIFY(!bundle.isEmpty());
    // The working directory is saved and then set to the marker directory, so the relative
    // reference would find the marker.
    const QString working = QDir::currentPath();
    QVERIFY(QDir::setCurrent(markers.path()));
    // The watch records the files opened under the marker directory while the check runs. That
    // list must be empty.
    FileOpenWatch watch(markers.path());
    QVERIFY(watch.isWatching());
    QVERIFY(checkRccBundle(bundle));
    const QStringList opened = watch.opened();
    QVERIFY(QDir::setCurrent(working));
    QCOMPARE(opened, QStringList());
    // The file guard must not stay armed once the check has returned.
    QVERIFY(!FileGuard::isArmed());
    // The watch sees the drawing's picture read where nothing holds Qt back.
    QFile copy(markers.filePath("d.svg"));
    QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write(drawing) == drawing.size());
    copy.close();
    // Its result is dropped here; the check below needs marker.png in what the next call returns.
    watch.opened();
    QVERIFY(QDir::setCurrent(markers.path()));
    // Reading the drawing's size straight from a file opens the marker, which shows the watch does
    // see such reads.
    QVERIFY(QImageReader(copy.fileName()).size().isValid());
    QVERIFY(QDir::setCurrent(working));
    QVERIFY(watch.opened().contains("marker.png"));
}

// The file runs as its own test program.
QTEST_MAIN(TestRccCheck)
#include "tst_rcc_check.moc"
