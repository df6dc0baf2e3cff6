/*
 * Tests the pattern codec. packetArgumentsFromText turns a text pattern into a vector of
 * CommandArgument entries. prepareCommand fills those entries with values to build bytes, and
 * parseCommand matches bytes against the entries and writes captured values back into a vector the
 * caller owns. Single tokens and typed values go through getArgument, parseArgument,
 * argumentFromByteArray and argumentToByteArray. The helper describe flattens each entry into
 * short text so a whole pattern compares as one string list, and the round-trip test chains
 * prepareCommand into parseCommand for every type keyword.
 */
#include "ZV_codec.h"

#include <QtTest>

using ZV_Designer::CommandArgument;

namespace {

// One entry as a short text: a hex literal, "%N" for a slot or "." for a wildcard, then "[label]",
// "(type)" with "~" when swapped for types other than 0, and "#byteIndex" for typed values.
QString describe(const CommandArgument& e)
{
    QString s;
    if (e.any)
        s = QStringLiteral(".");
    else if (e.value < 0)
        s = QStringLiteral("%%1").arg(~e.value);
    else
        s = QString::number(e.value, 16);
    if (!e.text.isEmpty())
        s += QStringLiteral("[%1]").arg(e.text);
    // The swap flag alone still prints, so a swapped type-0 entry would show "(0~)".
    if (e.type != 0 || e.swap)
        s += QStringLiteral("(%1%2)").arg(e.type).arg(e.swap ? "~" : "");
    // Only multi-byte entries show their byte position, so a word slot appears twice, as "#0" and
    // then "#1".
    if (e.size > 1)
        s += QStringLiteral("#%1").arg(e.byteIndex);
    return s;
}

QStringList describe(const QVector<CommandArgument>& entries)
{
    QStringList list;
    for (const CommandArgument& e : entries)
        list << describe(e);
    return list;
}

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Values compared by type as well as by content: an int where an unsigned belongs is a fault.
void compareValues(const QVector<QVariant>& actual, const QVector<QVariant>& expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        // Type names are compared before values, so a value of the wrong numeric type fails even
        // where the two QVariants would compare equal.
        QCOMPARE(QMetaType::typeName(actual.at(i).userType()), QMetaType::typeName(expected.at(i).userType()));
        QCOMPARE(actual.at(i), expected.at(i));
    }
}

} // namespace

// QtTest runs each slot with a _data partner once for every row that partner adds, fetching the
// columns by name.
class TestZVCodec : public QObject {
    Q_OBJECT
private slots:
    void patternEntries_data();
    void patternEntries();
    void typeKeywords_data();
    void typeKeywords();
    void stringsToHex_data();
    void stringsToHex();
    void prepareCommandBytes_data();
    void prepareCommandBytes();
    void prepareCommandFailures();
    void customArgumentsCount_data();
    void customArgumentsCount();
    void parseCommandMatches_data();
    void parseCommandMatches();
    void parseCommandGrowsValuesWithinItsBound();
    void everyTypeRoundTrips_data();
    void everyTypeRoundTrips();
    void argumentFromTooFewBytes();
};

void TestZVCodec::patternEntries_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("entries");

    // The word slot expands into two entries because a word is two bytes, and "~" marks both of
    // them as swapped.
    QTest::newRow("literal, swapped word slot, wildcard")
        << "A5 %0(word~) ." << QStringList{"a5", "%0(2~)#0", "%0(2~)#1", "."};
    QTest::newRow("slot with a label") << "%1[Speed]" << QStringList{"%1[Speed]"};
    // The label may sit before or after the slot number, and the type may sit inside the label, as
    // the next rows show.
    QTest::newRow("label before the number") << "%[Level]3" << QStringList{"%3[Level]"};
    QTest::newRow("type before the slot") << "(int)%0" << QStringList{"%0(5)#0", "%0(5)#1", "%0(5)#2", "%0(5)#3"};
    QTest::newRow("type after the slot") << "%0(int)" << QStringList{"%0(5)#0", "%0(5)#1", "%0(5)#2", "%0(5)#3"};
    QTest::newRow("type inside the label") << "%[v](sbyte)2" << QStringList{"%2[v](1)"};
    QTest::newRow("named wildcard") << "%[crc]." << QStringList{".[crc]"};
    QTest::newRow("typed named wildcard") << "%[crc].(word)" << QStringList{".[crc](2)#0", ".[crc](2)#1"};
    QTest::newRow("typed literal") << "(word)1234" << QStringList{"1234(2)#0", "1234(2)#1"};
    QTest::newRow("keyword in capitals, tabs and a leading ~")
        << "(\t~SWORD\t)%1" << QStringList{"%1(3~)#0", "%1(3~)#1"};
    // An unknown keyword leaves the slot a plain byte with type 0, and an empty "()" does the same
    // for a literal.
    QTest::newRow("unknown keyword is a byte") << "(nibble)%0" << QStringList{"%0"};
    QTest::newRow("empty type") << "()7" << QStringList{"7"};
    // Without ")" the text is read as one literal token, and since it is not hex it becomes 0.
    QTest::newRow("unclosed type is part of the token") << "(word" << QStringList{"0"};
    QTest::newRow("blanks and lone tabs between tokens") << "  01 \t  02  " << QStringList{"1", "2"};
    // Since describe prints any negative value as a slot, these three rows show that a bad,
    // too-large or negative literal is stored as 0 and never turns into a slot.
    QTest::newRow("unreadable literal") << "zz" << QStringList{"0"};
    QTest::newRow("literal beyond 32 bits") << "FFFFFFFF" << QStringList{"0"};
    QTest::newRow("negative literal is not a slot") << "-7FFFFFFF" << QStringList{"0"};
    // An unreadable or negative slot number falls back to slot 0.
    QTest::newRow("unreadable slot number") << "%x" << QStringList{"%0"};
    QTest::newRow("negative slot number") << "%-1" << QStringList{"%0"};
    // Large slot numbers are kept exactly up to INT_MAX. The limit on how far parseCommand grows
    // values is only tested later.
    QTest::newRow("slot number past values grown by matching") << "%1024" << QStringList{"%1024"};
    QTest::newRow("large slot number") << "%99999999" << QStringList{"%99999999"};
    QTest::newRow("largest slot number") << "%2147483647" << QStringList{"%2147483647"};
    // 2147483648 is INT_MAX + 1, which does not fit an int, so the slot falls back to 0.
    QTest::newRow("slot number beyond int") << "%2147483648" << QStringList{"%0"};
    QTest::newRow("empty pattern") << "" << QStringList{};
}

void TestZVCodec::patternEntries()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, entries);
    QCOMPARE(describe(packetArgumentsFromText(pattern)), entries);
}

void TestZVCodec::typeKeywords_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");

    // Each row gives a keyword, the type code it must produce and its size in bytes. "DWord"
    // checks that case is ignored, and "byte", "int8" and "" all fall back to type 0 with one
    // byte.
    const struct {
        const char* keyword;
        int type;
        int size;
    } table[] = {{"sbyte", 1, 1},  {"char", 1, 1},   {"word", 2, 2},   {"ushort", 2, 2}, {"sword", 3, 2},
                 {"short", 3, 2},  {"dword", 4, 4},  {"uint", 4, 4},   {"sdword", 5, 4}, {"int", 5, 4},
                 {"qword", 6, 8},  {"ullong", 6, 8}, {"sqword", 7, 8}, {"llong", 7, 8},  {"float", 8, 4},
                 {"double", 9, 8}, {"DWord", 4, 4},  {"byte", 0, 1},   {"int8", 0, 1},   {"", 0, 1}};
    // The data tag wraps the keyword in parentheses, so the empty keyword still gets the readable
    // tag "()".
    for (const auto& row : table)
        QTest::addRow("(%s)", row.keyword) << QString(row.keyword) << row.type << row.size;
}

void TestZVCodec::typeKeywords()
{
    QFETCH(QString, keyword);
    QFETCH(int, type);
    QFETCH(int, size);
    // A single typed token gives one entry per byte of its type, so "%0(qword)" gives eight
    // entries with byteIndex 0 to 7. None is swapped because no "~" is given.
    const QVector<CommandArgument> entries = parseArgument("%0(" + keyword + ")");
    QCOMPARE(entries.size(), size);
    for (int i = 0; i < size; ++i) {
        QCOMPARE(entries.at(i).type, type);
        QCOMPARE(entries.at(i).size, size);
        QCOMPARE(entries.at(i).byteIndex, i);
        QVERIFY(!entries.at(i).swap);
    }
}

void TestZVCodec::stringsToHex_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("entries");

    // A quoted string gives one literal entry per character, holding its code: "AB" gives 0x41 and
    // 0x42.
    QTest::newRow("string between bytes") << "01 \"AB\" 02" << QStringList{"1", "41", "42", "2"};
    QTest::newRow("string touching bytes") << "01\"AB\"02" << QStringList{"1", "41", "42", "2"};
    QTest::newRow("escaped double quote") << "\"a\\\"b\"" << QStringList{"61", "22", "62"};
    QTest::newRow("escapes") << "\"\\0\\n\\r\\t\\\\\\'\\x\"" << QStringList{"0", "a", "d", "9", "5c", "27", "78"};
    QTest::newRow("blank inside a string") << "\"a b\"" << QStringList{"61", "20", "62"};
    // é is U+00E9 and fits a byte as e9, while € is U+20AC, above 255, and is stored as 0.
    QTest::newRow("characters above 255 are zero")
        << QString::fromUtf8("\"\xc3\xa9\xe2\x82\xac\"") << QStringList{"e9", "0"};
    // A string without its closing quote adds nothing, but bytes read before it stay. A backslash
    // just before the end escapes nothing and leaves the string unclosed.
    QTest::newRow("unclosed string is dropped") << "\"abc" << QStringList{};
    QTest::newRow("unclosed string after bytes") << "01 \"abc" << QStringList{"1"};
    QTest::newRow("lone backslash at the end") << "01 \"ab\\" << QStringList{"1"};
    QTest::newRow("empty string") << "01 \"\" 02" << QStringList{"1", "2"};
}

void TestZVCodec::stringsToHex()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, entries);
    QCOMPARE(describe(packetArgumentsFromText(pattern)), entries);
}

void TestZVCodec::prepareCommandBytes_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QByteArray>("bytes");

    // 258 is 0x0102. The swapped word sends it big-endian as 01 02, and the wildcard sends 00. The
    // next row sends the unswapped word little-endian as 02 01.
    QTest::newRow("literal, swapped word, wildcard") << "A5 %0(word~) ." << QVariantList{258} << hex("a5010200");
    QTest::newRow("word little-endian") << "%0(word)" << QVariantList{258} << hex("0201");
    QTest::newRow("byte keeps the low 8 bits") << "%0" << QVariantList{0x1FF} << hex("ff");
    // -2 as a four-byte int is 0xFFFFFFFE in two's complement, sent low byte first.
    QTest::newRow("negative int") << "%0(int)" << QVariantList{-2} << hex("feffffff");
    QTest::newRow("unsigned above 2^31") << "%0(~dword)" << QVariantList{4294967295u} << hex("ffffffff");
    QTest::newRow("qword") << "%0(qword)" << QVariantList{QVariant(qulonglong(0x0102030405060708ull))}
                           << hex("0807060504030201");
    // 1.5 as an IEEE float is 0x3FC00000, sent little-endian unless swapped. The swapped double
    // 1.0 is 0x3FF0000000000000 sent big-endian.
    QTest::newRow("float") << "%0(float)" << QVariantList{1.5} << hex("0000c03f");
    QTest::newRow("swapped float") << "%0(~float)" << QVariantList{1.5} << hex("3fc00000");
    QTest::newRow("swapped double") << "%0(double~)" << QVariantList{1.0} << hex("3ff0000000000000");
    // A text value is read as a decimal number, so "12" is sent as 0x0C.
    QTest::newRow("value given as text") << "%0" << QVariantList{"12"} << hex("0c");
    // "OK" sends 4f 4b. Then slot 1 takes values[1] = 2 before slot 0 takes values[0] = 1, because
    // slots are filled by number, not by position.
    QTest::newRow("slots in any order, text literal") << "\"OK\" %1 %0" << QVariantList{1, 2} << hex("4f4b0201");
    QTest::newRow("extra values are ignored") << "%0" << QVariantList{7, 8, 9} << hex("07");
    // A typed literal is encoded like a value: 0x1234 as a swapped word gives 12 34 with no values
    // at all.
    QTest::newRow("typed literal") << "(word~)1234" << QVariantList{} << hex("1234");
    QTest::newRow("typed wildcard sends zeros") << "%[crc].(word)" << QVariantList{} << hex("0000");
    QTest::newRow("empty pattern") << "" << QVariantList{} << QByteArray();
    // 1025 null values make index 1024 exist. values[0] is set but the pattern never reads slot 0,
    // so the output is only AA and 0x77.
    QVariantList farSlot = QVector<QVariant>(1025).toList();
    farSlot[0] = 0x11;
    farSlot[1024] = 0x77;
    QTest::newRow("slot past values grown by matching") << "AA %1024" << farSlot << hex("aa77");
}

void TestZVCodec::prepareCommandBytes()
{
    QFETCH(QString, pattern);
    QFETCH(QVariantList, values);
    QFETCH(QByteArray, bytes);
    // Both sides are compared as hex text, so a failure prints readable bytes.
    QCOMPARE(prepareCommand(packetArgumentsFromText(pattern), values.toVector()).toHex(), bytes.toHex());
}

void TestZVCodec::prepareCommandFailures()
{
    // Slot 3 needs four values, so three give an empty result. An expected message that is never
    // printed also makes QtTest fail the test.
    const QVector<CommandArgument> entries = packetArgumentsFromText("A5 %0 %3");
    QTest::ignoreMessage(QtDebugMsg, "Invalid arguments count!");
    QVERIFY(prepareCommand(entries, {1, 2, 3}).isEmpty());

    // Entries built by hand with a type and a size that disagree would never advance.
    CommandArgument badType;
    badType.type = 42;
    QTest::ignoreMessage(QtDebugMsg, "Invalid value!");
    QVERIFY(prepareCommand({badType}, {}).isEmpty());

    // getArgument gives the single entry for "%0". Setting type -1 on it drives the invalid-value
    // path even though a value is supplied.
    CommandArgument slotWithBadType = getArgument("%0");
    slotWithBadType.type = -1;
    QTest::ignoreMessage(QtDebugMsg, "Invalid value!");
    QVERIFY(prepareCommand({slotWithBadType}, {5}).isEmpty());
}

void TestZVCodec::customArgumentsCount_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("count");

    // The count is the highest slot number plus one, with gaps counted: slots 0 and 3 give 4.
    QTest::newRow("slots 0 and 3") << "%0 A5 %3" << 4;
    QTest::newRow("typed slot 2") << "%2(int)" << 3;
    QTest::newRow("literals and wildcards only") << "A5 . \"x\"" << 0;
    QTest::newRow("named wildcard is not a slot") << "%[crc]." << 0;
    QTest::newRow("no pattern") << "" << 0;
    QTest::newRow("slot 1024") << "%1024" << 1025;
    // Slot INT_MAX would give INT_MAX + 1, which overflows int, so the expected count stops at
    // INT_MAX.
    QTest::newRow("largest slot: as far as int goes") << "%2147483647" << INT_MAX;
}

void TestZVCodec::customArgumentsCount()
{
    QFETCH(QString, pattern);
    QFETCH(int, count);
    // The leading "::" picks the free function over this test slot of the same name.
    QCOMPARE(::customArgumentsCount(packetArgumentsFromText(pattern)), count);
}

void TestZVCodec::parseCommandMatches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QVariantList>("before");
    QTest::addColumn<bool>("matched");
    QTest::addColumn<QVariantList>("after");

    // a5 matches the literal, 12 34 is read as a swapped word, 0x1234 = 4660, into the empty
    // values, and ff is taken by the wildcard.
    QTest::newRow("swapped word captured")
        << "A5 %0(word~) ." << hex("a51234ff") << QVariantList{} << true << QVariantList{4660};
    // A failed match leaves the values the caller passed in untouched, as the preset 99 shows.
    QTest::newRow("first literal differs")
        << "A5 %0(word~) ." << hex("a61234ff") << QVariantList{99} << false << QVariantList{99};
    QTest::newRow("data shorter than the pattern")
        << "A5 %0(word~) ." << hex("a51234") << QVariantList{99} << false << QVariantList{99};
    QTest::newRow("extra data ignored") << "A5 %0" << hex("a5070809") << QVariantList{} << true << QVariantList{7};
    QTest::newRow("wildcards skip any byte")
        << ". %0 %[crc].(word)" << hex("ee05aabb") << QVariantList{} << true << QVariantList{5};
    // Slot 0 is written with 07 before a6 fails against A5, so a value captured before a mismatch
    // stays even though the result is false.
    QTest::newRow("values before a mismatch stay")
        << "%0 A5" << hex("07a6") << QVariantList{} << false << QVariantList{7};
    // Values grow only to hold slot 1, and slot 0 keeps its earlier text.
    QTest::newRow("unreferenced slots keep their values")
        << "%1" << hex("05") << QVariantList{"kept"} << true << QVariantList{"kept", 5};
    // The signedness of the type decides the result: ff is -1 as a char and 255 as a plain byte.
    QTest::newRow("signed byte") << "%0(char)" << hex("ff") << QVariantList{} << true << QVariantList{-1};
    QTest::newRow("unsigned byte") << "%0" << hex("ff") << QVariantList{} << true << QVariantList{255};
    QTest::newRow("swapped signed word") << "%0(sword~)" << hex("fffe") << QVariantList{} << true << QVariantList{-2};
    // Unswapped, the bytes ff fe are read low byte first, giving 0xFEFF.
    QTest::newRow("unsigned word") << "%0(word)" << hex("fffe") << QVariantList{} << true << QVariantList{0xFEFF};
    QTest::newRow("unsigned dword") << "%0(uint)" << hex("ffffffff") << QVariantList{} << true
                                    << QVariantList{4294967295u};
    QTest::newRow("signed dword") << "%0(int)" << hex("ffffffff") << QVariantList{} << true << QVariantList{-1};
    QTest::newRow("unsigned qword") << "%0(qword~)" << hex("0102030405060708") << QVariantList{} << true
                                    << QVariantList{QVariant(qulonglong(0x0102030405060708ull))};
    QTest::newRow("signed qword") << "%0(llong)" << hex("feffffffffffffff") << QVariantList{} << true
                                  << QVariantList{QVariant(qlonglong(-2))};
    // A float slot must come back as a float QVariant, which compareValues checks by type name.
    QTest::newRow("float") << "%0(float)" << hex("0000c03f") << QVariantList{} << true << QVariantList{1.5f};
    QTest::newRow("double") << "%0(~double)" << hex("3ff0000000000000") << QVariantList{} << true << QVariantList{1.0};
    QTest::newRow("same slot twice, last wins") << "%0 %0" << hex("0102") << QVariantList{} << true << QVariantList{2};
    QTest::newRow("text literal") << "\"OK\" %0" << hex("4f4b09") << QVariantList{} << true << QVariantList{9};
    QTest::newRow("typed literal matches its encoding")
        << "(word~)1234" << hex("1234") << QVariantList{} << true << QVariantList{};
    // The swapped typed literal expects 12 34, so the reversed bytes fail to match.
    QTest::newRow("typed literal in the other order")
        << "(word~)1234" << hex("3412") << QVariantList{} << false << QVariantList{};
    // 0x1FF cannot equal any single byte, so this one-byte literal fails on every input.
    QTest::newRow("one-byte literal above 255 never matches")
        << "1FF" << hex("ff") << QVariantList{} << false << QVariantList{};
    QTest::newRow("empty pattern matches anything") << "" << hex("0102") << QVariantList{} << true << QVariantList{};
    // The caller supplies 1025 values, so slot 1024 lies inside them and receives 0x77 even though
    // it is past the growth bound.
    QVariantList farSlot = QVector<QVariant>(1025).toList();
    farSlot[0] = 0x11;
    QVariantList farSlotAfter = farSlot;
    farSlotAfter[1024] = 0x77;
    QTest::newRow("slot past values grown by matching, values given")
        << "AA %1024" << hex("aa77") << farSlot << true << farSlotAfter;
}

void TestZVCodec::parseCommandGrowsValuesWithinItsBound()
{
    // Slots up to the bound get room of their own; beyond it only values the caller sized hold them, and
    // no other slot takes the value in their place.
    QVector<QVariant> values{0x11};
    // Slot 1023 is within the bound, so the one-element values grow to 1024 and slot 0 keeps 0x11.
    QVERIFY(parseCommand(hex("aa77"), packetArgumentsFromText("AA %1023"), values));
    QCOMPARE(values.size(), 1024);
    QCOMPARE(values.at(1023), QVariant(0x77));
    QCOMPARE(values.at(0), QVariant(0x11));

    for (const char* pattern : {"AA %1024", "AA %2147483647"}) {
        values = {0x11};
        // The pattern accepts any slot number, so one expected message covers both 1024 and
        // INT_MAX.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Argument slot \\d+ is beyond the values given!$"));
        QVERIFY(!parseCommand(hex("aa77"), packetArgumentsFromText(pattern), values));
        QCOMPARE(values, QVector<QVariant>{0x11});
    }
}

void TestZVCodec::parseCommandMatches()
{
    QFETCH(QString, pattern);
    QFETCH(QByteArray, data);
    QFETCH(QVariantList, before);
    QFETCH(bool, matched);
    QFETCH(QVariantList, after);
    // parseCommand writes into this vector by reference, so it starts as a copy of the row's
    // "before" values.
    QVector<QVariant> values = before.toVector();
    QCOMPARE(parseCommand(data, packetArgumentsFromText(pattern), values), matched);
    compareValues(values, after.toVector());
}

void TestZVCodec::everyTypeRoundTrips_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("value");

    // Every keyword runs once plain and once with "~", giving data tags such as "word" and
    // "word~".
    const QStringList swaps{"", "~"};
    for (const QString& swap : swaps) {
        const auto row = [&](const char* type, const QVariant& value) {
            QTest::addRow("%s%s", type, qPrintable(swap)) << QString(type) + swap << value;
        };
        // Each value lies outside the range of the next smaller or opposite-signed type, so
        // reading it back as the wrong type would change it or fail the type check.
        row("byte", 200);
        row("sbyte", -100);
        row("word", 60000);
        row("sword", -30000);
        row("dword", 4000000000u);
        row("sdword", -2000000000);
        row("qword", QVariant(qulonglong(18000000000000000000ull)));
        row("sqword", QVariant(qlonglong(-9000000000000000000ll)));
        // The float is passed as a float, so compareValues expects a float back and not a double.
        row("float", -0.25f);
        row("double", 3.141592653589793);
    }
}

// What prepareCommand sends, parseCommand reads back unchanged, with the type's own QVariant type.
void TestZVCodec::everyTypeRoundTrips()
{
    QFETCH(QString, type);
    QFETCH(QVariant, value);
    // 7E literals on both sides put the value's bytes between two fixed bytes that parseCommand
    // must also match.
    const QVector<CommandArgument> entries = packetArgumentsFromText("7E %0(" + type + ") 7E");
    const QByteArray bytes = prepareCommand(entries, {value});
    // Every entry sends exactly one byte, so the output is 2 + the type's size bytes long.
    QCOMPARE(bytes.size(), entries.size());
    QVector<QVariant> values;
    QVERIFY(parseCommand(bytes, entries, values));
    compareValues(values, {value});
}

void TestZVCodec::argumentFromTooFewBytes()
{
    // A word needs two bytes: one byte gives an invalid QVariant, and in 01 02 03 the third byte
    // is ignored, giving 0x0201.
    const CommandArgument word = getArgument("%0(word)");
    QVERIFY(!argumentFromByteArray(word, hex("01")).isValid());
    QCOMPARE(argumentFromByteArray(word, hex("010203")), QVariant(0x0201));
    CommandArgument unknown = word;
    // Type 10 lies past the codes the keyword table uses, 0 to 9, and gives an invalid read and an
    // empty write.
    unknown.type = 10;
    QVERIFY(!argumentFromByteArray(unknown, hex("0102")).isValid());
    QVERIFY(argumentToByteArray(unknown, 1).isEmpty());
}

// The test runs without creating an application object.
QTEST_APPLESS_MAIN(TestZVCodec)
#include "tst_zv_codec.moc"
