// Texts a server controls, confined to the interface's bundle: what rich texts and style sheets keep, what
// they lose, and that what comes out names nothing more when it is confined once again.
#include "ZV_bundle_text.h"

#include <QApplication>
#include <QTextDocument>
#include <QtTest>

// Runs confineText over rich text, Markdown and plain text, and confineStyleSheet over style
// sheets. For each output it checks what remains, what is gone, and that a second pass leaves it
// unchanged.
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
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");
    // What the result holds, and what it must not.
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("gone");
    // Stored as ints so that a single data column can carry every Qt::TextFormat.
    const int autoText = Qt::AutoText, rich = Qt::RichText, markdown = Qt::MarkdownText, plain = Qt::PlainText;
    QTest::newRow("plain words") << autoText << "Boiler at 60 degrees" << QStringList{"Boiler at 60 degrees"}
                                 << QStringList();
    QTest::newRow("markup shown as plain text")
        << plain << "<img src=\"/dev/zero\">" << QStringList{"<img src=\"/dev/zero\">"} << QStringList();
    QTest::newRow("pictures of the bundle")
        << autoText << "<b>hot</b> <img src=\":/icons/a.png\"> <img src=\"qrc:/icons/b.png\">"
        << QStringList{"<b>hot</b> <img src=\":/icons/a.png\"> <img src=\"qrc:/icons/b.png\">"} << QStringList();
    // Bold survives as a style in the rewritten HTML, while the device path leaves the output
    // entirely.
    QTest::newRow("a device") << autoText << "<b>hot</b> <img src=\"/dev/zero\"> water"
                              << QStringList{"hot", "water", "font-weight:600"} << QStringList{"/dev/zero"};
    // A file: address is dropped, while the bundle picture next to it stays.
    QTest::newRow("a file address beside a bundle picture")
        << rich << "<img src=\"file:///etc/passwd\"><img src=\":/a.png\">" << QStringList{":/a.png"}
        << QStringList{"/etc/passwd"};
    QTest::newRow("backgrounds of a table, a cell and a paragraph")
        << autoText
        << "<table background=\"/t.png\"><tr><td background=\"/c.png\"><p style=\"background-image:url(/p.png)\">"
           "cell</p></td></tr></table>"
        << QStringList{"cell"} << QStringList{"/t.png", "/c.png", "/p.png"};
    QTest::newRow("a style sheet to load")
        << autoText
        << "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"/s.css\"><style>@import url(/i.css);"
           "</style></head><body>styled</body></html>"
        << QStringList{"styled"} << QStringList{"/s.css", "/i.css"};
    // An anchor inside the text keeps its href. An outside address and a root path lose theirs,
    // though the link words remain.
    QTest::newRow("links out of the text")
        << autoText << "<a href=\"http://example.org/\">web</a> <a href=\"#here\">here</a> <a href=\"/etc\">etc</a>"
        << QStringList{"web", "href=\"#here\"", "etc"} << QStringList{"example.org", "/etc\""};
    // Markdown pictures and links follow the same rule: only the qrc: picture is kept.
    QTest::newRow("Markdown") << markdown << "**hot** ![red](/tmp/red.png) [web](http://example.org) ![ok](qrc:/a.png)"
                              << QStringList{"hot", "qrc:/a.png"} << QStringList{"/tmp/red.png", "example.org"};
    QTest::newRow("HTML inside Markdown")
        << markdown << "<div style=\"background-image:url(/dev/zero)\">boiler</div>\n\nmore"
        << QStringList{"boiler", "more"} << QStringList{"/dev/zero"};
    const QString nested = QString("<table><tr><td>").repeated(24) + "deep";
    // Tables 24 deep lose every table but keep their text.
    QTest::newRow("tables nested 24 deep") << autoText << nested << QStringList{"deep"} << QStringList{"<table"};
    // At 8 deep the tables themselves survive.
    QTest::newRow("tables nested 8 deep") << autoText << QString("<table><tr><td>").repeated(8) + "deep"
                                          << QStringList{"<table", "deep"} << QStringList();
    // With 300 tables, the text of each remains but no table does.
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
    // Confining is idempotent: output that has already been confined comes back unchanged.
    QCOMPARE(confineText(confined, Qt::TextFormat(format)), confined);
}

void TestBundleText::styleSheet_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("confined");
    QTest::newRow("colours and fonts") << "QLabel { color: red; font: 12pt \"DejaVu Sans\" }"
                                       << "QLabel { color: red; font: 12pt \"DejaVu Sans\" }";
    QTest::newRow("pictures of the bundle") << "QLabel { image: url(:/a.png); border-image: url(\":/b.png\") 4 }"
                                            << "QLabel { image: url(:/a.png); border-image: url(\":/b.png\") 4 }";
    // The check ignores letter case, spaces and quotes inside url(), and each address outside the
    // bundle becomes an empty url().
    QTest::newRow("a file and an address")
        << "QLabel { background-image: url(/etc/passwd); image: URL( 'http://example.org/a.png' ) }"
        << "QLabel { background-image: url(); image: url() }";
    // In a style sheet qrc:/a.png is not a bundle path, so it is emptied, unlike in rich text.
    QTest::newRow("a qrc: address, which a style sheet takes for a file name") << "QLabel { image: url(qrc:/a.png) }"
                                                                               << "QLabel { image: url() }";
    // Text inside comments and strings is never read as an address.
    QTest::newRow("addresses in comments and strings") << "/* url(/x) */ QLabel[text=\"url(/y)\"] { color: red }"
                                                       << "/* url(/x) */ QLabel[text=\"url(/y)\"] { color: red }";
    // The line break ends the unclosed string, so the url() after it counts and is emptied.
    QTest::newRow("a string a line break ends") << "QLabel { font-family: \"a\n url(/dev/zero) }"
                                                << "QLabel { font-family: \"a\n url() }";
    // A space before the parenthesis, or a space inside it, means no address, so the sheet stays
    // unchanged.
    QTest::newRow("letters that open no address") << "QLabel { image: url (/x); x: url(/a b) }"
                                                  << "QLabel { image: url (/x); x: url(/a b) }";
    // qproperty- declarations go in any letter case, along with the whitespace that follows them.
    QTest::newRow("properties set from the sheet")
        << "QLabel { qproperty-text: \"<img src=/dev/zero>\"; color: red; QPROPERTY-alignment: AlignCenter }"
        << "QLabel { color: red;}";
    // Left out, the declaration would leave "url(/etc/passwd;} )": an address of its own.
    QTest::newRow("a left-out declaration joining an address")
        << "QLabel { image: url(/etc/passwd; qproperty-text: \"s\" } )"
        << "QLabel { image: url()";
    // A sheet with a backslash escape comes back empty as a whole.
    QTest::newRow("escapes") << "QLabel { background-image: \\75 rl(/etc/passwd) }" << QString();
}

void TestBundleText::styleSheet()
{
    QFETCH(QString, sheet);
    QFETCH(QString, confined);
    QCOMPARE(confineStyleSheet(sheet), confined);
    // A confined sheet passes a second time unchanged.
    QCOMPARE(confineStyleSheet(confined), confined);
}

QTEST_MAIN(TestBundleText)
#include "tst_bundle_text.moc"
