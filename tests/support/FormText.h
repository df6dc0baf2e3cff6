#pragma once

// Designer form text for the tests of the form loader and of the window that hosts forms.

#include <QByteArray>
#include <QString>

// A layout's element: a widget of className called name, holding inside (its properties, pages, children).
inline QString item(const QString& className, const QString& name, const QString& inside = QString())
{
    return QString("<item><widget class=\"%1\" name=\"%2\">%3</widget></item>").arg(className, name, inside);
}

// A form file whose top-level QWidget "Form" holds the elements in a vertical layout.
inline QByteArray form(const QString& elements)
{
    return QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\"><class>Form</class>"
                   "<widget class=\"QWidget\" name=\"Form\"><layout class=\"QVBoxLayout\" name=\"layout\">%1"
                   "</layout></widget></ui>\n")
        .arg(elements)
        .toUtf8();
}
