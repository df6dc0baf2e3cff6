#include "ZV_bundle_text.h"
#include "ZV_value_bounds.h"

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

// Removes every picture and background picture outside the bundle; true when there was one. Links stay: a
// widget that shows the text follows none out of the bundle.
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
            if (dropOutsideBackground(format))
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

// A style sheet as Qt's reader takes it: escapes of hexadecimal digits are turned into their characters
// before anything else is read, so that one may spell a quote, a brace or a semicolon. As in Qt, up to six
// digits are taken and a blank after them stays. Where each character came from is kept, so that what is
// left out can be cut from the sheet as written.
struct DecodedSheet {
    QString text;
    // Where text's characters begin in the sheet, and one more entry for the end.
    std::vector<int> origin;
    // An escape naming a character beyond 16 bits, which Qt leaves undecoded and reads in ways of its own.
    bool undecodable = false;
};

bool isHexDigit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

DecodedSheet decodeEscapes(const QString& sheet)
{
    DecodedSheet decoded;
    decoded.text.reserve(sheet.size());
    decoded.origin.reserve(size_t(sheet.size()) + 1);
    int i = 0;
    while (i < sheet.size()) {
        if (sheet.at(i) == QLatin1Char('\\')) {
            int digits = 0;
            while (digits < 6 && i + 1 + digits < sheet.size() && isHexDigit(sheet.at(i + 1 + digits)))
                ++digits;
            if (digits > 0) {
                bool ok = false;
                const ushort code = sheet.midRef(i + 1, digits).toUShort(&ok, 16);
                if (ok) {
                    decoded.text += QChar(code);
                    decoded.origin.push_back(i);
                    i += 1 + digits;
                    continue;
                }
                decoded.undecodable = true;
            }
        }
        decoded.text += sheet.at(i);
        decoded.origin.push_back(i);
        ++i;
    }
    decoded.origin.push_back(sheet.size());
    return decoded;
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || isLineBreak(c);
}

// What a backslash makes part of a name or a string; hexadecimal digits were decoded before.
bool isEscapable(QChar c)
{
    const ushort u = c.unicode();
    return !isLineBreak(c) && !(u >= '0' && u <= '9') && !(u >= 'a' && u <= 'f');
}

struct SheetToken {
    enum Kind { Blank, String, Name, Function, Open, Close, End, Other };
    Kind kind;
    int start;
    int length;
};

class SheetScanner {
public:
    explicit SheetScanner(const QString& text) : text(text) {}

    // The tokens as Qt's scanner cuts the decoded sheet, save that a name never starts with a digit or a
    // hash sign: what follows is then read as a name of its own, which finds more addresses, never fewer.
    std::vector<SheetToken> tokens()
    {
        std::vector<SheetToken> result;
        int i = 0;
        while (i < text.size()) {
            const int start = i;
            const SheetToken::Kind kind = next(i);
            result.push_back({kind, start, i - start});
        }
        return result;
    }

private:
    bool isEscapeAt(int i) const
    {
        return text.at(i) == QLatin1Char('\\') && i + 1 < text.size() && isEscapable(text.at(i + 1));
    }

    bool isNameStartAt(int i) const
    {
        const ushort u = text.at(i).unicode();
        return u == '_' || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 256 || isEscapeAt(i);
    }

    bool isNameCharAt(int i) const
    {
        const ushort u = text.at(i).unicode();
        return isNameStartAt(i) || u == '-' || (u >= '0' && u <= '9');
    }

    void skipString(int& i) const
    {
        const QChar quote = text.at(i++);
        while (i < text.size()) {
            const QChar c = text.at(i);
            if (c == quote) {
                ++i;
                return;
            }
            if (isLineBreak(c))
                return;
            if (c == QLatin1Char('\\')) {
                if (i + 1 >= text.size())
                    return;
                const QChar escaped = text.at(i + 1);
                if (escaped == QLatin1Char('\r') && i + 2 < text.size() && text.at(i + 2) == QLatin1Char('\n'))
                    i += 3;
                else if (isLineBreak(escaped) || isEscapable(escaped))
                    i += 2;
                else
                    return;
            } else {
                ++i;
            }
        }
    }

    SheetToken::Kind next(int& i) const
    {
        const QChar c = text.at(i);
        if (c == QLatin1Char('/') && text.midRef(i, 2) == QLatin1String("/*")) {
            const int end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? text.size() : end + 2;
            return SheetToken::Blank;
        }
        if (isBlank(c)) {
            while (i < text.size() && isBlank(text.at(i)))
                ++i;
            return SheetToken::Blank;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            skipString(i);
            return SheetToken::String;
        }
        const bool dashed = c == QLatin1Char('-') && i + 1 < text.size() && isNameStartAt(i + 1);
        if (dashed || isNameStartAt(i)) {
            i += dashed ? 1 : 0;
            while (i < text.size() && isNameCharAt(i))
                i += isEscapeAt(i) ? 2 : 1;
            if (i < text.size() && text.at(i) == QLatin1Char('(')) {
                ++i;
                return SheetToken::Function;
            }
            return SheetToken::Name;
        }
        ++i;
        if (c == QLatin1Char('('))
            return SheetToken::Open;
        if (c == QLatin1Char(')'))
            return SheetToken::Close;
        if (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            return SheetToken::End;
        return SheetToken::Other;
    }

    const QString& text;
};

// A token's text as Qt's parser takes it: a backslash stands for the character after it.
QString lexem(const QString& text, const SheetToken& token)
{
    QString result;
    result.reserve(token.length);
    const int end = token.start + token.length;
    for (int i = token.start; i < end; ++i) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < end)
            ++i;
        result += text.at(i);
    }
    return result;
}

// What Qt loads for the url() opening at token first: the words up to the matching parenthesis (to the end
// of the sheet if none matches), with blanks before them skipped and one pair of quotes taken off.
QString urlAddress(const QString& text, const std::vector<SheetToken>& tokens, size_t first)
{
    size_t i = first + 1;
    while (i < tokens.size() && tokens[i].kind == SheetToken::Blank)
        ++i;
    QString address;
    for (int depth = 1; i < tokens.size(); ++i) {
        const SheetToken::Kind kind = tokens[i].kind;
        if (kind == SheetToken::Function || kind == SheetToken::Open)
            ++depth;
        else if (kind == SheetToken::Close && --depth == 0)
            break;
        address += lexem(text, tokens[i]);
    }
    if (address.startsWith(QLatin1Char('"')) || address.startsWith(QLatin1Char('\''))) {
        address.remove(0, 1);
        address.chop(1);
    }
    return address;
}

bool isUnquotedBundlePath(QString string)
{
    string.remove(0, 1);
    string.chop(1);
    return isBundlePath(string);
}

// Whether the declaration (or rule head) of tokens [first, last) would load something outside the bundle
// or set a widget's property: those reach round the rules and checks of the properties themselves. So does
// a length past the bounds of sizes and fonts.
bool isOffending(const QString& text, const std::vector<SheetToken>& tokens, size_t first, size_t last)
{
    QString words;
    // The declaration's words without its strings and comments.
    QString declaration;
    bool imports = false;
    for (size_t i = first; i < last; ++i) {
        const SheetToken& token = tokens[i];
        if (token.kind == SheetToken::String)
            continue;
        const QString word = lexem(text, token);
        declaration += token.kind == SheetToken::Blank ? QStringLiteral(" ") : word;
        // Names that end in "url" are taken as url() too: Qt may cut a name shorter than the scanner here.
        if (token.kind == SheetToken::Function && word.chopped(1).endsWith(QLatin1String("url"), Qt::CaseInsensitive)
            && !isBundlePath(urlAddress(text, tokens, i)))
            return true;
        if (token.kind == SheetToken::Other && word == QLatin1String("@") && i + 1 < last
            && lexem(text, tokens[i + 1]).compare(QLatin1String("import"), Qt::CaseInsensitive) == 0)
            imports = true;
        words += word;
    }
    if (words.contains(QLatin1String("qproperty-"), Qt::CaseInsensitive) || exceedsStyleBounds(declaration))
        return true;
    for (size_t i = first; imports && i < last; ++i) {
        if (tokens[i].kind == SheetToken::String && !isUnquotedBundlePath(lexem(text, tokens[i])))
            return true;
    }
    return false;
}

// One pass: each declaration that offends is cut from the sheet as written, its neighbours and the
// semicolon or brace that ends it stay.
QString confineSheetOnce(const QString& sheet, bool* refused)
{
    const DecodedSheet decoded = decodeEscapes(sheet);
    if (decoded.undecodable) {
        *refused = true;
        return QString();
    }
    const std::vector<SheetToken> tokens = SheetScanner(decoded.text).tokens();
    QString confined;
    int kept = 0; // how much of the sheet is written out
    size_t first = 0;
    int depth = 0;
    for (size_t i = 0; i <= tokens.size(); ++i) {
        const bool atEnd = i == tokens.size();
        if (!atEnd) {
            const SheetToken::Kind kind = tokens[i].kind;
            if (kind == SheetToken::Function || kind == SheetToken::Open)
                ++depth;
            else if (kind == SheetToken::Close)
                depth = qMax(0, depth - 1);
            if (kind != SheetToken::End || depth > 0)
                continue;
        }
        if (i > first && isOffending(decoded.text, tokens, first, i)) {
            const int from = decoded.origin[size_t(tokens[first].start)];
            const int to = atEnd ? sheet.size() : decoded.origin[size_t(tokens[i].start)];
            confined += sheet.midRef(kept, from - kept);
            kept = to;
        }
        first = i + 1;
    }
    confined += sheet.midRef(kept);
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

bool confineDocument(QTextDocument* document)
{
    if (tableNesting(document->rootFrame()) > maxTableNesting) {
        QString words = document->toPlainText();
        words.remove(QChar::ObjectReplacementCharacter);
        document->setPlainText(words);
        return true;
    }
    // What was taken out does not come back by an undo.
    if (!dropOutsideReferences(*document))
        return false;
    document->clearUndoRedoStacks();
    return true;
}

QString confineStyleSheet(const QString& sheet)
{
    // Cutting a declaration joins what stood around it; that is read once more, until a pass cuts
    // nothing. A sheet that takes too many passes is not taken.
    QString confined = sheet;
    for (int pass = 0; pass < 16; ++pass) {
        bool refused = false;
        const QString next = confineSheetOnce(confined, &refused);
        if (refused)
            return QString();
        if (next == confined)
            return confined;
        confined = next;
    }
    return QString();
}
