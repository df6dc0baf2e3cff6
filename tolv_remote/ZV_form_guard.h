#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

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
    // The numbers and truth values that the form states for each widget of a name of its own, in the
    // form's order: Qt's builder sets them in that order, where a later property may undo an earlier one.
    QHash<QString, QList<QPair<QByteArray, QVariant>>> stated;
};

// The meta-object of a widget class the builder can make, or null.
using WidgetClassLookup = std::function<const QMetaObject*(const QString& className)>;

// Checks a form's text against the bounds before Qt reads it, and writes it anew so that building it reads
// no file of the panel's and names no address outside the interface's bundle: a property or attribute whose
// picture, icon or address lies elsewhere, or whose icon theme name holds a path, is left out, and rich
// texts and style sheets are confined to the bundle. An enumeration property given a value its enumeration
// lacks is left out, as Qt would hand the setter a value of no enumerator.
GuardedForm guardForm(const QByteArray& form, const WidgetClassLookup& lookup);
