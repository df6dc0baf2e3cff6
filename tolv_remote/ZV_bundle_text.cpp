#include "ZV_bundle_text.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <vector>

namespace {

// Qt lays out a table by laying out its cells' tables twice over, so that every level of nesting doubles the
// time: fourteen levels took a second, sixteen eight seconds. A text holding more tables than this is not
// read at all, a text nesting them deeper than this shows its words only.
constexpr int maxTextTables = 256;
constexpr int maxTableNesting = 8;

bool isLinkInside(const QString& href)
{
    return href.isEmpty() || href.startsWith(QLatin1Char('#')) || isBundleReference(href);
}

// Reads a text as a widget's document does, but loads nothing it names: background pictures and style
// sheets are asked for while the text is read, and one outside the bundle is noted. Pictures are asked for
// only when a document is laid out, which a probe never is.
class ProbeDocument : public QTextDocument {
public:
    ProbeDocument(const QString& text, bool markdown)
    {
        if (markdown)
            setMarkdown(text);
        else
            setHtml(text);
    }

    bool askedOutside = false;

protected:
    QVariant loadResource(int, const QUrl& name) override
    {
        // An address that does not parse names no file: Qt finds nothing for it.
        if (name.isValid() && !name.isEmpty() && !isBundleReference(name.toString()))
            askedOutside = true;
        return QVariant();
    }
};

bool dropOutsideBackground(QTextFormat& format)
{
    if (!format.hasProperty(QTextFormat::BackgroundImageUrl)
        || isBundleReference(format.stringProperty(QTextFormat::BackgroundImageUrl)))
        return false;
    format.clearProperty(QTextFormat::BackgroundImageUrl);
    return true;
}

// Frames and table cells carry background pictures of their own; walked without recursion, as a text may
// nest tables deeply.
bool dropFrameBackgrounds(QTextFrame* root)
{
    bool dropped = false;
    std::vector<QTextFrame*> frames{root};
    while (!frames.empty()) {
        QTextFrame* frame = frames.back();
        frames.pop_back();
        QTextFrameFormat format = frame->frameFormat();
        if (dropOutsideBackground(format)) {
            frame->setFrameFormat(format);
            dropped = true;
        }
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            for (int row = 0; row < table->rows(); ++row) {
                for (int column = 0; column < table->columns(); ++column) {
                    QTextTableCell cell = table->cellAt(row, column);
                    QTextCharFormat cellFormat = cell.format();
                    if (cell.row() == row && cell.column() == column && dropOutsideBackground(cellFormat)) {
                        cell.setFormat(cellFormat);
                        dropped = true;
                    }
                }
            }
        }
        const QList<QTextFrame*> children = frame->childFrames();
        frames.insert(frames.end(), children.cbegin(), children.cend());
    }
    return dropped;
}

// Removes every picture, background picture and link target outside the bundle; true when there was one.
bool dropOutsideReferences(QTextDocument& doc)
{
    struct Change {
        int position;
        int length;
        QTextCharFormat format;
        bool remove;
    };
    std::vector<Change> changes;
    bool dropped = false;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat blockFormat = block.blockFormat();
        QTextCharFormat blockCharFormat = block.charFormat();
        QTextCursor cursor(block);
        if (dropOutsideBackground(blockFormat)) {
            cursor.setBlockFormat(blockFormat);
            dropped = true;
        }
        if (dropOutsideBackground(blockCharFormat)) {
            cursor.setBlockCharFormat(blockCharFormat);
            dropped = true;
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            const QString picture = format.isImageFormat() ? format.toImageFormat().name() : QString();
            if (!picture.isEmpty() && !isBundleReference(picture)) {
                changes.push_back({fragment.position(), fragment.length(), format, true});
                continue;
            }
            bool changed = dropOutsideBackground(format);
            if (format.isAnchor() && !isLinkInside(format.anchorHref())) {
                format.clearProperty(QTextFormat::AnchorHref);
                changed = true;
            }
            if (changed)
                changes.push_back({fragment.position(), fragment.length(), format, false});
        }
    }
    // From the end, so that the positions of the changes still to come stay valid.
    QTextCursor cursor(&doc);
    for (auto change = changes.crbegin(); change != changes.crend(); ++change) {
        cursor.setPosition(change->position);
        cursor.setPosition(change->position + change->length, QTextCursor::KeepAnchor);
        if (change->remove)
            cursor.removeSelectedText();
        else
            cursor.setCharFormat(change->format);
    }
    return dropFrameBackgrounds(doc.rootFrame()) || dropped || !changes.empty();
}

// Words alone, escaped so that the widget shows them as text; the marks that stood for pictures go.
QString asText(QString plain, bool markdown)
{
    plain.remove(QChar::ObjectReplacementCharacter);
    if (!markdown)
        return Qt::convertFromPlainText(plain);
    QString escaped;
    for (const QChar c : plain) {
        if (c.unicode() < 128 && (c.isPunct() || c.isSymbol()))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

// How deep tables nest in the document.
int tableNesting(QTextFrame* root)
{
    int deepest = 0;
    std::vector<std::pair<QTextFrame*, int>> frames{{root, 0}};
    while (!frames.empty()) {
        const auto [frame, depth] = frames.back();
        frames.pop_back();
        deepest = qMax(deepest, depth);
        for (QTextFrame* child : frame->childFrames())
            frames.emplace_back(child, depth + (qobject_cast<QTextTable*>(child) ? 1 : 0));
    }
    return deepest;
}

QString confineMarkup(const QString& text, bool markdown)
{
    if (text.count(QLatin1String("<table"), Qt::CaseInsensitive) > maxTextTables)
        return asText(text, markdown);
    ProbeDocument doc(text, markdown);
    if (tableNesting(doc.rootFrame()) > maxTableNesting)
        return asText(doc.toPlainText(), markdown);
    if (!dropOutsideReferences(doc) && !doc.askedOutside)
        return text;
    // Qt writes what is left; fragment export keeps the widget's own font. The result is read once more as
    // the widget will read it, and if Qt's writing made a name of its own, only the words remain.
    const QString confined = markdown ? doc.toMarkdown() : QTextDocumentFragment(&doc).toHtml();
    ProbeDocument check(confined, markdown);
    if (!dropOutsideReferences(check) && !check.askedOutside)
        return confined;
    return asText(doc.toPlainText(), markdown);
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

// The end of a quoted string that opens at from: one past its closing quote; a line break ends it too, as
// it ends one for Qt's reader.
int stringEnd(const QString& sheet, int from)
{
    const QChar quote = sheet.at(from);
    int i = from + 1;
    while (i < sheet.size() && sheet.at(i) != quote && !isLineBreak(sheet.at(i)))
        ++i;
    return i < sheet.size() && sheet.at(i) == quote ? i + 1 : i;
}

int commentEnd(const QString& sheet, int from)
{
    const int end = sheet.indexOf(QLatin1String("*/"), from + 2);
    return end < 0 ? sheet.size() : end + 2;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || isLineBreak(c);
}

// What an address written without quotes may hold.
bool isAddressChar(QChar c)
{
    const ushort u = c.unicode();
    return u == '!' || (u >= '#' && u <= '&') || (u >= '*' && u <= '~') || u >= 128;
}

// The end of the url() that opens at from, as Qt's reader takes one, with its address; -1 where the letters
// open none, and Qt reads no address there.
int urlEnd(const QString& sheet, int from, QString* address)
{
    int i = from + 4;
    auto skipBlanks = [&] {
        while (i < sheet.size() && isBlank(sheet.at(i)))
            ++i;
    };
    skipBlanks();
    if (i < sheet.size() && (sheet.at(i) == QLatin1Char('"') || sheet.at(i) == QLatin1Char('\''))) {
        const int end = stringEnd(sheet, i);
        if (end - 1 == i || sheet.at(end - 1) != sheet.at(i))
            return -1;
        *address = sheet.mid(i + 1, end - i - 2);
        i = end;
    } else {
        const int start = i;
        while (i < sheet.size() && isAddressChar(sheet.at(i)))
            ++i;
        *address = sheet.mid(start, i - start);
    }
    skipBlanks();
    return i < sheet.size() && sheet.at(i) == QLatin1Char(')') ? i + 1 : -1;
}

bool startsWithAt(const QString& sheet, int at, QLatin1String word)
{
    return sheet.midRef(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// One pass over a sheet without escapes: url()s outside the bundle emptied, property declarations left out.
QString confineSheetOnce(const QString& sheet)
{
    const QLatin1String url("url("), propertyPrefix("qproperty-");
    QString confined;
    // Where the declaration being read began in confined, and where it began when it sets a property.
    int declaration = 0, propertyDeclaration = -1;
    int i = 0;
    while (i < sheet.size()) {
        const QChar c = sheet.at(i);
        if (c == QLatin1Char('/') && sheet.midRef(i, 2) == QLatin1String("/*")) {
            const int end = commentEnd(sheet, i);
            confined += sheet.midRef(i, end - i);
            i = end;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = stringEnd(sheet, i);
            confined += sheet.midRef(i, end - i);
            i = end;
        } else if (startsWithAt(sheet, i, url)) {
            // Taken wherever the letters stand, also where Qt would read them as part of a longer name:
            // that costs nothing.
            QString address;
            const int end = urlEnd(sheet, i, &address);
            if (end < 0)
                confined += sheet.midRef(i, url.size());
            else if (isBundlePath(address))
                confined += sheet.midRef(i, end - i);
            else
                confined += QLatin1String("url()");
            i = end < 0 ? i + url.size() : end;
        } else if (startsWithAt(sheet, i, propertyPrefix)) {
            if (propertyDeclaration < 0)
                propertyDeclaration = declaration;
            confined += sheet.midRef(i, propertyPrefix.size());
            i += propertyPrefix.size();
        } else {
            ++i;
            if (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
                const bool dropped = propertyDeclaration >= 0;
                if (dropped)
                    confined.truncate(propertyDeclaration);
                propertyDeclaration = -1;
                // A left-out declaration takes its end along.
                if (!dropped || c != QLatin1Char(';'))
                    confined += c;
                declaration = confined.size();
            } else {
                confined += c;
            }
        }
    }
    if (propertyDeclaration >= 0)
        confined.truncate(propertyDeclaration);
    return confined;
}

} // namespace

bool isBundlePath(const QString& path)
{
    return path.startsWith(QLatin1Char(':'));
}

bool isBundleReference(const QString& reference)
{
    return isBundlePath(reference) || reference.startsWith(QLatin1String("qrc:"), Qt::CaseInsensitive);
}

QString confineText(const QString& text, Qt::TextFormat format)
{
    switch (format) {
    case Qt::PlainText: return text;
    case Qt::MarkdownText: return confineMarkup(text, true);
    case Qt::RichText: return confineMarkup(text, false);
    case Qt::AutoText: break;
    }
    return Qt::mightBeRichText(text) ? confineMarkup(text, false) : text;
}

QString confineStyleSheet(const QString& sheet)
{
    // Qt's reader turns escapes into characters before it reads a sheet, so that an escape may spell an
    // address, a property or the end of a string anywhere: a sheet with escapes is not taken at all.
    if (sheet.contains(QLatin1Char('\\')))
        return QString();
    // What a pass leaves out may join the text around it into an address of its own, so the passes go on
    // until one changes nothing; each only shortens the sheet. One that takes too many is not taken.
    QString confined = sheet;
    for (int pass = 0; pass < 16; ++pass) {
        const QString next = confineSheetOnce(confined);
        if (next == confined)
            return confined;
        confined = next;
    }
    return QString();
}
