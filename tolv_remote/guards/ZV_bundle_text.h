#pragma once

#include <QString>
#include <Qt>

class QTextDocument;

// Texts that a server controls may name pictures, style sheets and links only inside the interface's own
// bundle (Qt resources, ":/..." or "qrc:/..."): a server's text never reads the panel's files or reaches
// the network. Each function returns its text unchanged when it names nothing else.

// A resource path of the bundle (":/..."): what a picture, an icon or a style sheet may load.
bool isBundlePath(const QString& path);
// A resource path or an address (qrc:) inside the bundle: what a rich text or an address property may name.
bool isBundleReference(const QString& reference);

// Rich text as Qt reads it for a widget's text format: HTML or Markdown whose pictures, background pictures
// or style sheets lie outside the bundle comes back without those, as Qt itself writes the rest; links stay,
// as the widgets that show a server's text follow none out of the bundle; one that nests
// tables deeper than Qt can lay out in good time comes back as its words. Plain text, and text that Qt
// would show as plain, stays as it is.
QString confineText(const QString& text, Qt::TextFormat format);

// A document a widget already holds: pictures and background pictures outside the bundle are taken out in
// place, and one nesting tables deeper than Qt lays out in good time keeps its words only. True when it
// changed.
bool confineDocument(QTextDocument* document);

// A widget style sheet, read with its escapes decoded as Qt reads it: a declaration whose url() lies outside
// the bundle, one that sets a widget's property (qproperty-), or one that sets a length past the bounds of
// sizes and fonts (ZV_value_bounds.h) is left out alone, as written; the rest of the sheet stays as it is. A sheet
// escaping a character beyond 16 bits comes back empty.
QString confineStyleSheet(const QString& sheet);
