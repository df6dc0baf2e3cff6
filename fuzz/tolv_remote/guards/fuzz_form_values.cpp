// Builds forms from the value elements Qt's builder takes, chosen by the input: widget classes, the
// properties of widgets, tab pages, tree items, actions and the form itself, each spelled as any kind of
// value, whose texts are pieced together from fragments that name marker files by absolute path, file
// address, a name without a folder (the working folder is the markers' folder then), resource paths and raw
// bytes. The panel's loader builds each, and the form is shown whole with its tips; any open of a marker
// file crashes the run.
#include "FileOpenWatch.h"
#include "FuzzApplication.h"
#include "FuzzChoices.h"
#include "ShownForm.h"
#include "ZVKUiLoader.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>

namespace {

// Created once in LLVMFuzzerInitialize and never deleted; it holds m.png, m.html and m.css, and
// its path both replaces %F in the fragments and is the folder the watch reports opens in.
QTemporaryDir* markers = nullptr;

// Classes for the default branch of widget(); each one may get any of the properties below,
// whether or not it declares them.
const char* const classes[] = {"QLabel",    "IconedLabel", "QTextEdit", "QTextBrowser", "QPushButton", "QToolButton",
                               "ZVKButton", "ZVKSlider",   "ZVKLight",  "QQuickWidget", "QGroupBox",   "QWidget"};
const char* const properties[] = {"text",       "html",   "markdown",    "toolTip",        "whatsThis", "statusTip",
                                  "styleSheet", "source", "searchPaths", "pixmap",         "icon",      "windowIcon",
                                  "textFormat", "title",  "plainText",   "placeholderText"};
// %F stands for the markers' folder.
const char* const fragments[] = {"<img src=\"%F/m.png\">",
                                 "<img src=\"file://%F/m.png\">",
                                 "<img src=\"m.png\">",
                                 "![m](%F/m.png)",
                                 "![m](m.png)",
                                 "url(%F/m.png)",
                                 "* { border-image: url(file://%F/m.png) 0 0 0 0 stretch stretch }",
                                 "QWidget { background-image: url(m.png) }",
                                 "%F/m.png",
                                 "m.png",
                                 "file://%F/m.html",
                                 "%F/m.html",
                                 "m.html",
                                 "qrc:/m.html",
                                 ":/m.png",
                                 "%F",
                                 "<link rel=\"stylesheet\" type=\"text/css\" href=\"%F/m.css\">",
                                 "<body background=\"%F/m.png\">",
                                 "<a href=\"file://%F/m.html\">m</a>",
                                 "<html>",
                                 "</html>",
                                 "<table background=\"m.png\"><tr><td>m</td></tr></table>",
                                 "@import url(%F/m.css);",
                                 "\\",
                                 "\"",
                                 ";",
                                 "Qt::RichText",
                                 "Qt::MarkdownText",
                                 "."};

// Builds a text from one to four pieces, each either a fragment with %F replaced by the markers'
// folder or raw bytes from the input.
QString text(Choices& choices)
{
    QString built;
    for (int pieces = 1 + choices.next(4); pieces > 0; --pieces) {
        // One pick more than there are fragments: with 29 fragments, a pick of 29 takes up to
        // seven raw bytes instead of a fragment.
        const int pick = choices.next(int(std::size(fragments)) + 1);
        built += pick == int(std::size(fragments)) ? choices.raw(choices.next(8))
                                                   : QString(fragments[pick]).replace("%F", markers->path());
    }
    return built;
}

// One value element of a kind the input picks.
QString value(Choices& choices)
{
    // Escaped so that markup in a fragment stays text inside the XML element or attribute; the
    // builder unescapes it, so the loader sees the fragment as written.
    const QString escaped = text(choices).toHtmlEscaped();
    // Thirteen kinds; the last (12) hides the text behind a harmless first value, in case only the
    // first value is checked.
    switch (choices.next(13)) {
    case 0: return "<string>" + escaped + "</string>";
    case 1: return "<cstring>" + escaped + "</cstring>";
    case 2: return "<stringlist><string>" + escaped + "</string></stringlist>";
    case 3:
        // The second string draws a text of its own, so it takes more input than the first.
        return "<stringlist><string>" + escaped + "</string><string>" + text(choices).toHtmlEscaped()
            + "</string></stringlist>";
    case 4: return "<url><string>" + escaped + "</string></url>";
    case 5: return "<string notr=\"true\">" + escaped + "</string>";
    case 6: return "<pixmap>" + escaped + "</pixmap>";
    // The same text appears both inside normaloff and as the iconset's bare text, so either way of
    // reading an icon sees it.
    case 7: return "<iconset><normaloff>" + escaped + "</normaloff>" + escaped + "</iconset>";
    case 8: return "<iconset>" + escaped + "</iconset>";
    case 9: return "<iconset theme=\"" + escaped + "\"><normaloff>" + escaped + "</normaloff></iconset>";
    case 10: return "<enum>" + escaped + "</enum>";
    case 11: return "<brush brushstyle=\"TexturePattern\"><texture><pixmap>" + escaped + "</pixmap></texture></brush>";
    default: return "<string>harmless</string><cstring>" + escaped + "</cstring>";
    }
}

// The element name lets tab pages give their values as attribute elements instead of property
// elements.
QString property(Choices& choices, const char* element = "property")
{
    const QString name = properties[choices.next(int(std::size(properties)))];
    return QString("<%1 name=\"%2\">%3</%1>").arg(element, name, value(choices));
}

QString propertiesOf(Choices& choices, const char* element = "property")
{
    QString all;
    // From none to three; an empty result leaves the element with no values.
    for (int count = choices.next(4); count > 0; --count)
        all += property(choices, element);
    return all;
}

// Each item gets a name of its own, w0, w1 and so on, from the loop in form().
QString widget(Choices& choices, int index)
{
    const QString name = QString("w%1").arg(index);
    switch (choices.next(4)) {
    case 0:
        return QString("<widget class=\"QTabWidget\" name=\"%1\"><widget class=\"QWidget\" name=\"%1page\">%2"
                       "</widget></widget>")
            .arg(name, propertiesOf(choices, "attribute"));
    case 1:
        return QString("<widget class=\"QTreeWidget\" name=\"%1\"><column>%2</column><item>%3</item></widget>")
            .arg(name, propertiesOf(choices), propertiesOf(choices));
    // The addaction names the action that form() always declares, so that action's properties
    // reach a toolbar button.
    case 2: return QString("<widget class=\"QToolBar\" name=\"%1\"><addaction name=\"act\"/></widget>").arg(name);
    default:
        return QString("<widget class=\"%1\" name=\"%2\">%3</widget>")
            .arg(classes[choices.next(int(std::size(classes)))], name, propertiesOf(choices));
    }
}

// The form's own properties, then the action, then one to four items in a vertical layout; the
// input is read in that order.
QByteArray form(Choices& choices)
{
    QString top = propertiesOf(choices);
    const QString action = "<action name=\"act\">" + propertiesOf(choices) + "</action>";
    QString items;
    for (int i = 0, count = 1 + choices.next(4); i < count; ++i)
        items += "<item>" + widget(choices, i) + "</item>";
    return QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\"><class>Form</class>"
                   "<widget class=\"QWidget\" name=\"Form\">%1%2<layout class=\"QVBoxLayout\" name=\"layout\">%3"
                   "</layout></widget></ui>\n")
        .arg(top, action, items)
        .toUtf8();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Set before the application starts, so a QQuickWidget renders with the software scene graph.
    qputenv("QT_QUICK_BACKEND", "software");
    startFuzzApplication("fuzz_form_values");
    markers = new QTemporaryDir;
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QFile page(markers->filePath("m.html")), sheet(markers->filePath("m.css"));
    // Ends the run if any marker cannot be written, because without the markers an open would go
    // unseen.
    if (!markers->isValid() || !picture.save(markers->filePath("m.png")) || !page.open(QIODevice::WriteOnly)
        || page.write("<p>marker</p>") < 0 || !sheet.open(QIODevice::WriteOnly) || sheet.write("p {}") < 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Choices choices(data, size);
    QByteArray text = form(choices);
    // Watching starts before the working folder changes and lasts past the build, the show and the
    // destruction of the form.
    FileOpenWatch watch(markers->path());
    if (!watch.isWatching())
        std::abort();
    // The markers' folder is the working folder only while a form is built and shown: the fuzzer's own
    // paths are relative to its working folder.
    const QString working = QDir::currentPath();
    // Names without a folder, such as m.png, now resolve to the markers.
    if (!QDir::setCurrent(markers->path()))
        std::abort();
    {
        QBuffer buffer(&text);
        buffer.open(QIODevice::ReadOnly);
        ZVKUiLoader loader;
        // The block ends before the working folder is restored, so an open made while the form is
        // destroyed is still inside the marker folder and the watch.
        const std::unique_ptr<QWidget> built(loader.load(&buffer, nullptr));
        if (built)
            showWhole(built.get());
    }
    // Restored before the report, so the fuzzer's own relative paths work again.
    QDir::setCurrent(working);
    const QStringList opened = watch.opened();
    if (!opened.isEmpty()) {
        // Prints the whole form so that a crash can be reproduced from it.
        std::fprintf(stderr, "opened %s building:\n%s\n", qPrintable(opened.join(' ')), text.constData());
        std::abort();
    }
    return 0;
}
