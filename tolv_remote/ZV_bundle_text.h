#pragma once

#include <QString>
#include <Qt>

// Texts that a server controls may name pictures, style sheets and links only inside the interface's own
// bundle (Qt resources, ":/..." or "qrc:/..."): a server's text never reads the panel's files or reaches
// the network. Each function returns its text unchanged when it names nothing else.

// A resource path of the bundle (":/..."): what a picture, an icon or a style sheet may load.
bool isBundlePath(const QString& path);
// A resource path or an address (qrc:) inside the bundle: what a rich text or an address property may name.
bool isBundleReference(const QString& reference);

// Rich text as Qt reads it for a widget's text format: HTML or Markdown whose pictures, style sheets or
// links lie outside the bundle comes back without those, as Qt itself writes the rest; one that nests
// tables deeper than Qt can lay out in good time comes back as its words. Plain text, and text that Qt
// would show as plain, stays as it is.
QString confineText(const QString& text, Qt::TextFormat format);

// A widget style sheet: a url() outside the bundle becomes url(), and declarations that set a widget's
// properties (qproperty-) are left out, as they would reach round the rules and checks of the properties
// themselves. A sheet with escapes comes back empty.
QString confineStyleSheet(const QString& sheet);
