#pragma once

// Designer form text for the tests of the form loader and of the window that hosts forms.

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QWidget>

// A layout's element: a widget of className called name, holding inside (its properties, pages, children).
inline QString item(const QString& className, const QString& name, const QString& inside = QString())
{
    return QString("<item><widget class=\"%1\" name=\"%2\">%3</widget></item>").arg(className, name, inside);
}

// A property element: the property name set to the value element.
inline QString propertyText(const QString& name, const QString& value)
{
    return QString("<property name=\"%1\">%2</property>").arg(name, value);
}

inline QString numberText(qint64 n)
{
    return "<number>" + QString::number(n) + "</number>";
}

inline QString sizeText(int width, int height)
{
    return QString("<size><width>%1</width><height>%2</height></size>").arg(width).arg(height);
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

// A form of widgets nested depth deep, each the only child of the one around it, in layouts when laidOut
// (three elements a level) or placed directly (one): the shape that overflows a reader that recurses.
inline QByteArray nestedForm(int depth, bool laidOut = false)
{
    QByteArray open, close;
    for (int i = 0; i < depth; ++i) {
        open += QString("<widget class=\"QWidget\" name=\"w%1\">").arg(i).toUtf8();
        if (laidOut) {
            open += "<layout class=\"QVBoxLayout\"><item>";
            close.prepend("</item></layout>");
        }
        close.prepend("</widget>");
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\"><class>Form</class>" + open
        + "<widget class=\"QLabel\" name=\"innermost\"/>" + close + "</ui>\n";
}

// A form of count widgets of className side by side in one layout.
inline QByteArray siblingForm(int count, const QString& className = "QLabel")
{
    QString items;
    for (int i = 0; i < count; ++i)
        items += item(className, QString("s%1").arg(i));
    return form(items);
}

// A form of one table of rows × columns cells, which Qt's builder makes all at once.
inline QByteArray tableForm(int rows, int columns)
{
    return form(item("QTableWidget", "table",
                     QString("<property name=\"rowCount\"><number>%1</number></property>"
                             "<property name=\"columnCount\"><number>%2</number></property>")
                         .arg(rows)
                         .arg(columns)));
}

// Builds the form text with a form loader (ZVKUiLoader, or Qt's own); null when it cannot be built.
template <typename Loader>
QWidget* buildForm(Loader& loader, const QByteArray& text)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    return loader.load(&buffer, nullptr);
}
