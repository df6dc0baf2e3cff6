#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

struct QMetaObject;

// Bounds of a server's form, far above any real one (a large Designer form holds a few hundred widgets
// some twenty elements deep): Qt's form reader recurses once per element, and building and painting grow
// faster than the widget count.
constexpr int maxFormDepth = 256;
constexpr int maxFormWidgets = 5000;
constexpr int maxFormElements = 100000;

// A server's form as it may be built.
struct GuardedForm {
    // The form text to build, or an empty one when the form is refused.
    QByteArray text;
    // Why the form is refused.
    QString problem;
};

// The meta-object of a widget class the builder can make, or null.
using WidgetClassLookup = std::function<const QMetaObject*(const QString& className)>;

// Checks a form's text against the bounds before Qt reads it, and writes it anew so that building it reads
// no file of the panel's, names no address outside the interface's bundle and costs no more than its values'
// bounds allow. Each property and attribute is judged by what Qt's builder makes of it, whatever element
// spells its value: one that holds an element the builder does not take as a value, a picture, icon or
// address outside the bundle, an icon theme name holding a path, or a search path outside the bundle is left
// out (of an icon, a state outside the bundle goes alone, as Qt's builder loads each state on its own); the
// texts of the rest are confined to the bundle by what the property shows them as (rich text, a style
// sheet). Every value is held to what honouring it costs (ZV_value_bounds.h), by the type and meaning of the
// property the class Qt's builder makes declares: clamped, or left out when a part of it would mean
// something else; so are the places and spans of a layout's items, and a table widget's rows times columns.
// A table whose header elements alone pass the bound of cells is refused. An enumeration property given
// a value its enumeration lacks is left out, as Qt would hand the setter a value of no enumerator. Custom
// widget classes are resolved through their declared bases, as Qt's builder makes them, and a form whose
// declarations go round in a circle is refused: Qt's builder would recurse without end.
GuardedForm guardForm(const QByteArray& form, const WidgetClassLookup& lookup);
