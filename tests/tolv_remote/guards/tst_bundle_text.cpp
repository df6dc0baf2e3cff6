// Texts a server controls, confined to the interface's bundle: what rich texts and style sheets keep, what
// they lose, and that what comes out names nothing more when it is confined once again.
#include "ZV_bundle_text.h"

#include <QApplication>
#include <QTextDocument>
#include <QtTest>

// Both tests are data-driven: QtTest runs the test slot once for each row its _data slot adds.
class TestBundleText : public QObject {
    Q_OBJECT
private slots:
    void richText_data();
    void richText();
    void styleSheet_data();
    void styleSheet();
};

void TestBundleText::richText_data()
{
    // The format is kept as an int and cast back to Qt::TextFormat in richText.
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");
    // What the result holds, and what it must not.
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("gone");
    const int autoText = Qt::AutoText, rich = Qt::RichText, markdown = Qt::MarkdownText, plain = Qt::PlainText;
    QTest::newRow("plain words") << autoText << "Boiler at 60 degrees" << QStringList{"Boiler at 60 degrees"}
                                 << QStringList();
    // As plain text the markup is never read as a picture, so the tag comes back word for word.
    QTest::newRow("markup shown as plain text")
        << plain << "<img src=\"/dev/zero\">" << QStringList{"<img src=\"/dev/zero\">"} << QStringList();
    // Pictures addressed by ":/" and "qrc:/" lie in the bundle, so the text is returned whole.
    QTest::newRow("pictures of the bundle")
        << autoText << "<b>hot</b> <img src=\":/icons/a.png\"> <img src=\"qrc:/icons/b.png\">"
        << QStringList{"<b>hot</b> <img src=\":/icons/a.png\"> <img src=\"qrc:/icons/b.png\">"} << QStringList();
    // Dropping the device picture makes the text rewritten as HTML, in which the bold survives as
    // a font-weight style.
    QTest::newRow("a device") << autoText << "<b>hot</b> <img src=\"/dev/zero\"> water"
                              << QStringList{"hot", "water", "font-weight:600"} << QStringList{"/dev/zero"};
    // A file address goes while the bundle picture beside it stays.
    QTest::newRow("a file address beside a bundle picture")
        << rich << "<img src=\"file:///etc/passwd\"><img src=\":/a.png\">" << QStringList{":/a.png"}
        << QStringList{"/etc/passwd"};
    // Background pictures go whether given as an attribute or through a style, at each level of
    // the table.
    QTest::newRow("backgrounds of a table, a cell and a paragraph")
        << autoText
        << "<table background=\"/t.png\"><tr><td background=\"/c.png\"><p style=\"background-image:url(/p.png)\">"
           "cell</p></td></tr></table>"
        << QStringList{"cell"} << QStringList{"/t.png", "/c.png", "/p.png"};
    // A linked sheet and one pulled in by @import both go; the body text stays.
    QTest::newRow("a style sheet to load")
        << autoText
        << "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"/s.css\"><style>@import url(/i.css);"
           "</style></head><body>styled</body></html>"
        << QStringList{"styled"} << QStringList{"/s.css", "/i.css"};
    // Links stay: the widgets showing a server's text follow none out of the bundle. A text that loses
    // nothing is not written anew.
    const QString links = "<a href=\"test\">Show Details</a> <a href=\"http://example.org/\">web</a> "
                          "<a href=\"#here\">here</a> <a href=\"/etc\">etc</a>";
    // The absence of "<html" is how the row checks that the text was not rewritten as a full HTML
    // document.
    QTest::newRow("links") << autoText << links << QStringList{links} << QStringList{"<html"};
    // Once a picture forces a rewrite, the link's target and text still come through.
    QTest::newRow("links beside a picture that goes")
        << autoText << "<a href=\"test\">Show Details</a><img src=\"/dev/zero\">"
        << QStringList{"href=\"test\"", "Show Details"} << QStringList{"/dev/zero"};
    // In Markdown a local picture goes, while a bundle picture and a web link stay.
    QTest::newRow("Markdown") << markdown << "**hot** ![red](/tmp/red.png) [web](http://example.org) ![ok](qrc:/a.png)"
                              << QStringList{"hot", "qrc:/a.png", "(http://example.org)"}
                              << QStringList{"/tmp/red.png"};
    // HTML inside Markdown is confined too: the background address goes and both paragraphs stay.
    QTest::newRow("HTML inside Markdown")
        << markdown << "<div style=\"background-image:url(/dev/zero)\">boiler</div>\n\nmore"
        << QStringList{"boiler", "more"} << QStringList{"/dev/zero"};
    // At 24 levels every table is gone and only the text stays, whereas 8 levels keep their
    // tables, so a depth limit lies between them.
    const QString nested = QString("<table><tr><td>").repeated(24) + "deep";
    QTest::newRow("tables nested 24 deep") << autoText << nested << QStringList{"deep"} << QStringList{"<table"};
    QTest::newRow("tables nested 8 deep") << autoText << QString("<table><tr><td>").repeated(8) + "deep"
                                          << QStringList{"<table", "deep"} << QStringList();
    // 300 tables side by side also exceed what is read: the tables go, the text stays.
    QTest::newRow("more tables than are read")
        << autoText << QString("<table><tr><td>x</td></tr></table>").repeated(300) << QStringList{"x"}
        << QStringList{"<table"};
}

void TestBundleText::richText()
{
    QFETCH(int, format);
    QFETCH(QString, text);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, gone);
    const QString confined = confineText(text, Qt::TextFormat(format));
    for (const QString& part : kept)
        QVERIFY2(confined.contains(part), qPrintable(part + " is missing from " + confined));
    for (const QString& part : gone)
        QVERIFY2(!confined.contains(part), qPrintable(part + " is still in " + confined));
    // Confining a second time must change nothing, so no address can surface from what the first
    // pass produced.
    QCOMPARE(confineText(confined, Qt::TextFormat(format)), confined);
}

void TestBundleText::styleSheet_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("confined");
    // Declarations naming no address pass through unchanged.
    QTest::newRow("colours and fonts") << "QLabel { color: red; font: 12pt \"DejaVu Sans\" }"
                                       << "QLabel { color: red; font: 12pt \"DejaVu Sans\" }";
    QTest::newRow("pictures of the bundle") << "QLabel { image: url(:/a.png); border-image: url(\":/b.png\") 4 }"
                                            << "QLabel { image: url(:/a.png); border-image: url(\":/b.png\") 4 }";
    // Each declaration holding an address, in any letter case, is cut from after the delimiter
    // before it up to its own delimiter: " background-image: url(/etc/passwd)" goes and its ";"
    // stays, giving "QLabel {; color: red;}".
    QTest::newRow("a file and an address")
        << "QLabel { background-image: url(/etc/passwd); color: red; image: URL( 'http://example.org/a.png' ) }"
        << "QLabel {; color: red;}";
    // Unlike in rich text, a "qrc:" address in a sheet is dropped.
    QTest::newRow("a qrc: address, which a style sheet takes for a file name")
        << "QLabel { image: url(qrc:/a.png); color: red }"
        << "QLabel {; color: red }";
    // Addresses inside a comment or a quoted selector are not declarations and stay.
    QTest::newRow("addresses in comments and strings") << "/* url(/x) */ QLabel[text=\"url(/y)\"] { color: red }"
                                                       << "/* url(/x) */ QLabel[text=\"url(/y)\"] { color: red }";
    // The line break ends the open string, so the address after it counts and the whole block
    // empties to "QLabel {}".
    QTest::newRow("a string a line break ends") << "QLabel { font-family: \"a\n url(/dev/zero) }"
                                                << "QLabel {}";
    // A blank between "url" and "(" keeps the declaration, while "5url(" is taken as an address
    // and its declaration goes.
    QTest::newRow("letters that open no address") << "QLabel { image: url (/x); x: 5url(/y) }"
                                                  << "QLabel { image: url (/x);}";
    // An address holding a blank still goes.
    QTest::newRow("an address with a blank") << "QLabel { color: red; x: url(/a b) }"
                                             << "QLabel { color: red;}";
    // An address nested in another function takes its whole declaration with it.
    QTest::newRow("an address inside a function") << "QLabel { x: f(1, url(/a)); color: red }"
                                                  << "QLabel {; color: red }";
    // Declarations setting qproperty- values go, in any letter case.
    QTest::newRow("properties set from the sheet")
        << "QLabel { qproperty-text: \"<img src=/dev/zero>\"; color: red; QPROPERTY-alignment: AlignCenter }"
        << "QLabel {; color: red;}";
    // The address runs to the closing parenthesis, over the semicolon and the brace.
    QTest::newRow("an address over the end of its declaration")
        << "QLabel { image: url(/etc/passwd; qproperty-text: \"s\" } )"
        << "QLabel {";
    // An @import rule goes up to its semicolon, which stays.
    QTest::newRow("an imported sheet") << "@import \"/etc/a.css\"; QLabel { color: red }"
                                       << "; QLabel { color: red }";
    // Escapes, decoded as Qt decodes them.
    QTest::newRow("an escaped blank in a string") << "font-family: \"DejaVu\\ Sans\"; color: blue;"
                                                  << "font-family: \"DejaVu\\ Sans\"; color: blue;";
    QTest::newRow("an escaped line break in a string") << "QLabel { font-family: \"a\\\nb\"; color: red }"
                                                       << "QLabel { font-family: \"a\\\nb\"; color: red }";
    QTest::newRow("an escaped semicolon in a name") << "QLabel { font-family: a\\;b; color: red }"
                                                    << "QLabel { font-family: a\\;b; color: red }";
    // The escape is decoded before the address is judged, so the escaped bundle address stays.
    QTest::newRow("an escaped bundle address") << "QLabel { image: url(\\3a/a.png) }"
                                               << "QLabel { image: url(\\3a/a.png) }";
    // Letters of "url" given as escapes are decoded and recognised, so the declaration goes.
    QTest::newRow("url in a hexadecimal escape") << "QLabel { background-image: \\75rl(/etc/passwd); color: red }"
                                                 << "QLabel {; color: red }";
    // Six hex digits form one escape; with its only declaration gone, the block empties to "QLabel
    // {}".
    QTest::newRow("url in an escape of six digits") << "QLabel { image: \\000075rl(/etc/passwd) }"
                                                    << "QLabel {}";
    // Qt keeps the blank after a hexadecimal escape: "u rl(" names no address.
    QTest::newRow("a blank after the escape") << "QLabel { background-image: \\75 rl(/etc/passwd) }"
                                              << "QLabel { background-image: \\75 rl(/etc/passwd) }";
    // A backslash before a non-hex letter stands for that letter, so this still spells an address.
    QTest::newRow("url with an escaped letter") << "QLabel { image: u\\rl(/etc/passwd); color: red }"
                                                << "QLabel {; color: red }";
    // The escape inside the quoted address decodes to a path outside the bundle, which goes.
    QTest::newRow("an escaped address") << "QLabel { image: url(\"\\2f etc/passwd\"); color: red }"
                                        << "QLabel {; color: red }";
    // The escaped quote closes the string, so the address after it lies outside the string and its
    // declaration goes, while the font-family before it stays.
    QTest::newRow("an escaped quote that ends a string")
        << "QLabel { font-family: \"a\\22; image: url(/etc/passwd); color: red }"
        << "QLabel { font-family: \"a\\22;; color: red }";
    // The escaped brace closes the first block, so the address belongs to the next rule and that
    // block empties.
    QTest::newRow("an escaped brace") << "QLabel { color: red \\7d QLabel { image: url(/etc/passwd) }"
                                      << "QLabel { color: red \\7d QLabel {}";
    // Property names spelled with escapes are decoded and dropped like plain ones.
    QTest::newRow("a property in a hexadecimal escape") << "QLabel { qpropert\\79-text: \"x\"; color: red }"
                                                        << "QLabel {; color: red }";
    QTest::newRow("a property with an escaped letter") << "QLabel { q\\property-text: \"x\"; color: red }"
                                                       << "QLabel {; color: red }";
    // An escape above 16 bits empties the whole result, not just its declaration.
    QTest::newRow("an escape beyond 16 bits") << "QLabel { color: red; font-family: \\10FFFF }" << QString();
}

void TestBundleText::styleSheet()
{
    QFETCH(QString, sheet);
    QFETCH(QString, confined);
    QCOMPARE(confineStyleSheet(sheet), confined);
    // Confining the result again must return it unchanged.
    QCOMPARE(confineStyleSheet(confined), confined);
}

// QTEST_MAIN builds the application and runs the slots; the moc include is needed because the test
// class is declared in this source file.
QTEST_MAIN(TestBundleText)
#include "tst_bundle_text.moc"
