#include "ZV_form_guard.h"

#include "IconedLabel.h"
#include "ZV_bundle_text.h"

#include <QLabel>
#include <QMetaEnum>
#include <QMetaObject>
#include <QMetaProperty>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <vector>

// Qt's form reader matches element names whatever their case, attribute names exactly; so does this unit.
namespace {

// A widget element of the form, in document order.
struct FormWidget {
    QString className;
    QString name;
};

// A property element of a widget, with the last value element it holds.
struct FormProperty {
    int widget;
    // Among all property elements of the form, in document order.
    int ordinal;
    QString name;
    QString kind;
    QString value;
};

struct FormScan {
    QString problem;
    std::vector<FormWidget> widgets;
    std::vector<FormProperty> properties;
    // Custom widget class to the class it extends, which Qt's builder makes in its place.
    QHash<QString, QString> extends;
    // The property and attribute elements, by ordinal, whose pictures or addresses lie outside the bundle.
    QSet<int> outside;
};

bool named(const QString& name, const char* tag)
{
    return name.compare(QLatin1String(tag), Qt::CaseInsensitive) == 0;
}

bool isIconState(const QString& name)
{
    for (const char* state :
         {"normaloff", "normalon", "disabledoff", "disabledon", "activeoff", "activeon", "selectedoff", "selectedon"}) {
        if (named(name, state))
            return true;
    }
    return false;
}

// What an element's own text must be: a picture's path or an address inside the bundle.
enum class Reference { None, Picture, IconText, Address };

Reference referenceOf(const QString& name, const QString& parent)
{
    if (named(name, "pixmap") || (named(parent, "iconset") && isIconState(name)))
        return Reference::Picture;
    if (named(name, "iconset"))
        return Reference::IconText;
    if (named(name, "string") && named(parent, "url"))
        return Reference::Address;
    return Reference::None;
}

// Qt's builder makes a path without a folder relative to its working folder, an empty one included.
bool isInside(Reference reference, const QString& text)
{
    switch (reference) {
    case Reference::None: return true;
    case Reference::Picture: return isBundlePath(text);
    case Reference::IconText: return text.isEmpty() || isBundlePath(text);
    case Reference::Address: return text.isEmpty() || isBundleReference(text);
    }
    return true;
}

// An element of the form being read.
struct OpenElement {
    QString name;
    int widget;
    // The property or attribute element it lies in, by ordinal; -1 outside one.
    int holder;
    Reference reference;
    QString text;
};

// Reads the whole form once, refusing it as soon as it passes a bound, before anything deeper is read.
FormScan scanForm(const QByteArray& form)
{
    FormScan scan;
    QXmlStreamReader reader(form);
    std::vector<OpenElement> open;
    int elements = 0, holderCount = 0;
    // The widget property being read, and the depth of its element.
    int property = -1;
    size_t propertyDepth = 0;
    QString customClass, customBase;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (++elements > maxFormElements) {
                scan.problem = QString("more than %1 elements").arg(maxFormElements);
                return scan;
            }
            if (open.size() >= size_t(maxFormDepth)) {
                scan.problem = QString("elements nested deeper than %1").arg(maxFormDepth);
                return scan;
            }
            const QString name = reader.name().toString();
            const QString parent = open.empty() ? QString() : open.back().name;
            int widget = open.empty() ? -1 : open.back().widget;
            int holder = open.empty() ? -1 : open.back().holder;
            const QXmlStreamAttributes attributes = reader.attributes();
            if (named(name, "widget")) {
                if (scan.widgets.size() >= size_t(maxFormWidgets)) {
                    scan.problem = QString("more than %1 widgets").arg(maxFormWidgets);
                    return scan;
                }
                widget = int(scan.widgets.size());
                scan.widgets.push_back({attributes.value("class").toString(), attributes.value("name").toString()});
            } else if (named(name, "property") || named(name, "attribute")) {
                holder = holderCount++;
                if (named(name, "property") && widget >= 0 && named(parent, "widget")) {
                    property = int(scan.properties.size());
                    propertyDepth = open.size();
                    scan.properties.push_back({widget, holder, attributes.value("name").toString(), {}, {}});
                }
            } else if (property >= 0 && open.size() == propertyDepth + 1) {
                scan.properties[size_t(property)].kind = name.toLower();
                scan.properties[size_t(property)].value.clear();
            }
            // A theme name that holds a path reaches out of the icon theme's folders.
            const QStringRef theme = attributes.value("theme");
            if (named(name, "iconset") && (theme.contains(QLatin1Char('/')) || theme.contains(QLatin1Char('\\')))) {
                if (holder < 0) {
                    scan.problem = "an icon theme name that holds a path stands outside a property";
                    return scan;
                }
                scan.outside.insert(holder);
            }
            open.push_back({name, widget, holder, referenceOf(name, parent), QString()});
            break;
        }
        case QXmlStreamReader::Characters:
            if (open.empty())
                break;
            // Qt's reader takes an icon's own text without the blanks between its states.
            if (open.back().reference != Reference::None
                && (open.back().reference != Reference::IconText || !reader.isWhitespace()))
                open.back().text += reader.text();
            if (property >= 0 && open.size() == propertyDepth + 2)
                scan.properties[size_t(property)].value += reader.text();
            else if (open.size() >= 2 && named(open[open.size() - 2].name, "customwidget"))
                (named(open.back().name, "class") ? customClass : customBase) += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            const OpenElement& element = open.back();
            if (!isInside(element.reference, element.text)) {
                // Qt's reader takes pictures and addresses only in properties and attributes; should one
                // stand elsewhere, there is nothing to leave out but the form.
                if (element.holder < 0) {
                    scan.problem = "a picture or address outside the bundle stands outside a property";
                    return scan;
                }
                scan.outside.insert(element.holder);
            }
            if (named(element.name, "customwidget")) {
                scan.extends.insert(customClass.trimmed(), customBase.trimmed());
                customClass.clear();
                customBase.clear();
            }
            open.pop_back();
            if (property >= 0 && open.size() == propertyDepth)
                property = -1;
            break;
        }
        default: break;
        }
    }
    if (reader.hasError())
        scan.problem = "not a form: " + reader.errorString();
    return scan;
}

// What Qt's builder makes for a class: the class itself, or the class a custom widget extends.
const QMetaObject* classOf(const QString& className, const FormScan& scan, const WidgetClassLookup& lookup)
{
    QString name = className;
    // A chain of custom widgets that never ends in a class Qt makes makes no widget.
    for (int step = 0; step < 16 && !name.isEmpty(); ++step) {
        if (const QMetaObject* meta = lookup(name))
            return meta;
        name = scan.extends.value(name);
    }
    return nullptr;
}

// What an enumeration property of a widget is given.
enum class EnumValue { Known, Refused, Foreign };

// Whether the value that Qt's builder hands an enumeration property has a name in the enumeration (for
// flags, whether every name given is one), and that value. Text is written by name, and Qt itself refuses
// a name the enumeration lacks; a value of any other kind has no enumerator at all.
EnumValue enumValue(const QMetaProperty& property, const FormProperty& given, int* value)
{
    const QMetaEnum enumeration = property.enumerator();
    bool ok = false;
    if (given.kind == QLatin1String("enum")) {
        // Qt's builder reads the name after the last qualifier.
        QString key = given.value;
        key.remove(0, qMax(key.lastIndexOf(QLatin1Char(':')), key.lastIndexOf(QLatin1Char('.'))) + 1);
        *value = enumeration.keyToValue(key.toUtf8().constData(), &ok);
    } else if (given.kind == QLatin1String("set")) {
        *value = enumeration.keysToValue(given.value.toUtf8().constData(), &ok);
    } else if (given.kind == QLatin1String("number")) {
        *value = given.value.toInt(&ok);
    } else if (given.kind == QLatin1String("string")) {
        *value = enumeration.keyToValue(given.value.toUtf8().constData(), &ok);
        return ok ? EnumValue::Known : EnumValue::Refused;
    } else {
        return EnumValue::Foreign;
    }
    return ok && (property.isFlagType() || enumeration.valueToKey(*value) != nullptr) ? EnumValue::Known
                                                                                      : EnumValue::Foreign;
}

// A number or truth value as Qt's builder reads it; invalid for other values.
QVariant scalarValue(const FormProperty& given)
{
    const QString& text = given.value;
    if (given.kind == QLatin1String("number"))
        return text.toInt();
    if (given.kind == QLatin1String("uint"))
        return text.toUInt();
    if (given.kind == QLatin1String("longlong"))
        return text.toLongLong();
    if (given.kind == QLatin1String("ulonglong"))
        return text.toULongLong();
    if (given.kind == QLatin1String("double"))
        return text.toDouble();
    if (given.kind == QLatin1String("bool"))
        return text == QLatin1String("true");
    return QVariant();
}

// How the text of a string value is confined, by the property that holds it.
enum class TextRule { None, StyleSheet, ToolTip, Html, Markdown, LabelText };

struct FormPlan {
    // Property and attribute elements left out, by ordinal.
    QSet<int> dropped;
    // Per widget: the text format of its text when it is shown as a label's, else -1.
    std::vector<int> labelFormat;
};

FormPlan planForm(const FormScan& scan, const WidgetClassLookup& lookup, GuardedForm& guarded)
{
    FormPlan plan;
    plan.dropped = scan.outside;
    QHash<QString, int> nameCount;
    for (const FormWidget& widget : scan.widgets)
        ++nameCount[widget.name];
    QHash<QString, const QMetaObject*> classes;
    std::vector<const QMetaObject*> metaOf;
    for (const FormWidget& widget : scan.widgets) {
        if (!classes.contains(widget.className))
            classes.insert(widget.className, classOf(widget.className, scan, lookup));
        const QMetaObject* meta = classes.value(widget.className);
        metaOf.push_back(meta);
        const bool label =
            meta && (meta->inherits(&QLabel::staticMetaObject) || meta->inherits(&IconedLabel::staticMetaObject));
        plan.labelFormat.push_back(label ? Qt::AutoText : -1);
    }
    for (const FormProperty& given : scan.properties) {
        const QMetaObject* meta = metaOf[size_t(given.widget)];
        const int index = meta ? meta->indexOfProperty(given.name.toUtf8().constData()) : -1;
        if (index < 0)
            continue;
        const QMetaProperty property = meta->property(index);
        if (property.isEnumType()) {
            int value = 0;
            const EnumValue known = enumValue(property, given, &value);
            if (known == EnumValue::Foreign)
                plan.dropped.insert(given.ordinal);
            // The format a label shows its text in is the last one the form gives it.
            else if (known == EnumValue::Known && given.name == QLatin1String("textFormat")
                     && plan.labelFormat[size_t(given.widget)] >= 0)
                plan.labelFormat[size_t(given.widget)] = value;
            continue;
        }
        const QString& widgetName = scan.widgets[size_t(given.widget)].name;
        const QVariant value = scalarValue(given);
        if (value.isValid() && !widgetName.isEmpty() && nameCount.value(widgetName) == 1)
            guarded.stated[widgetName].append(qMakePair(given.name.toUtf8(), value));
    }
    return plan;
}

TextRule stringRule(const QString& propertyName, bool ofWidget, int labelFormat)
{
    if (propertyName == QLatin1String("styleSheet"))
        return TextRule::StyleSheet;
    if (propertyName == QLatin1String("toolTip") || propertyName == QLatin1String("whatsThis"))
        return TextRule::ToolTip;
    if (propertyName == QLatin1String("html"))
        return TextRule::Html;
    if (propertyName == QLatin1String("markdown"))
        return TextRule::Markdown;
    if (propertyName == QLatin1String("text") && ofWidget && labelFormat >= 0)
        return TextRule::LabelText;
    return TextRule::None;
}

QString confined(TextRule rule, const QString& text, int labelFormat)
{
    switch (rule) {
    case TextRule::None: return text;
    case TextRule::StyleSheet: return confineStyleSheet(text);
    case TextRule::ToolTip: return confineText(text, Qt::AutoText);
    case TextRule::Html: return confineText(text, Qt::RichText);
    case TextRule::Markdown: return confineText(text, Qt::MarkdownText);
    case TextRule::LabelText: return confineText(text, Qt::TextFormat(labelFormat));
    }
    return text;
}

// An element whose text is written only once it has been read whole and confined.
struct TextHolder {
    size_t depth;
    TextRule rule;
    int labelFormat;
    QString text;
};

// Writes the form anew with its texts confined and the refused properties and attributes left out. The
// form has been read once already, so it is well formed and within the bounds. What a document type
// declared (entities, attribute defaults) comes out written in full, and the declaration itself is left
// out.
QByteArray rewriteForm(const QByteArray& form, const FormPlan& plan)
{
    QByteArray out;
    QXmlStreamReader reader(form);
    QXmlStreamWriter writer(&out);
    std::vector<QString> open;
    std::vector<QString> propertyOf;
    std::vector<int> widgetOf;
    std::vector<TextHolder> holders;
    int holderCount = 0, widgetCount = 0;
    size_t skipFrom = 0;
    bool skipping = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (skipping) {
            // What lies inside a left-out element still counts, so that the ordinals stay those of the scan.
            if (token == QXmlStreamReader::StartElement) {
                const QString name = reader.name().toString();
                widgetCount += named(name, "widget") ? 1 : 0;
                holderCount += named(name, "property") || named(name, "attribute") ? 1 : 0;
                open.push_back(name);
            } else if (token == QXmlStreamReader::EndElement) {
                open.pop_back();
            }
            if (open.size() == skipFrom)
                skipping = false;
            continue;
        }
        switch (token) {
        case QXmlStreamReader::StartDocument: writer.writeStartDocument(); break;
        case QXmlStreamReader::EndDocument: writer.writeEndDocument(); break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference: break;
        case QXmlStreamReader::StartElement: {
            const QString name = reader.name().toString();
            const QString parent = open.empty() ? QString() : open.back();
            int widget = widgetOf.empty() ? -1 : widgetOf.back();
            QString propertyName = propertyOf.empty() ? QString() : propertyOf.back();
            if (named(name, "widget"))
                widget = widgetCount++;
            if (named(name, "property") || named(name, "attribute")) {
                propertyName = reader.attributes().value("name").toString();
                if (plan.dropped.contains(holderCount++)) {
                    skipFrom = open.size();
                    skipping = true;
                    open.push_back(name);
                    break;
                }
            }
            const int labelFormat = widget >= 0 ? plan.labelFormat[size_t(widget)] : -1;
            TextRule rule = TextRule::None;
            if (named(name, "string") && (named(parent, "property") || named(parent, "attribute")))
                rule =
                    stringRule(propertyName,
                               named(parent, "property") && open.size() >= 2 && named(open[open.size() - 2], "widget"),
                               labelFormat);
            writer.writeCurrentToken(reader);
            open.push_back(name);
            propertyOf.push_back(propertyName);
            widgetOf.push_back(widget);
            if (rule != TextRule::None)
                holders.push_back({open.size(), rule, labelFormat, QString()});
            break;
        }
        case QXmlStreamReader::Characters:
            if (!holders.empty() && holders.back().depth == open.size())
                holders.back().text += reader.text();
            else
                writer.writeCurrentToken(reader);
            break;
        case QXmlStreamReader::EndElement:
            if (!holders.empty() && holders.back().depth == open.size()) {
                const TextHolder& holder = holders.back();
                const QString text = confined(holder.rule, holder.text, holder.labelFormat);
                if (!text.isEmpty())
                    writer.writeCharacters(text);
                holders.pop_back();
            }
            writer.writeCurrentToken(reader);
            open.pop_back();
            propertyOf.pop_back();
            widgetOf.pop_back();
            break;
        default: writer.writeCurrentToken(reader); break;
        }
    }
    return reader.hasError() ? QByteArray() : out;
}

} // namespace

GuardedForm guardForm(const QByteArray& form, const WidgetClassLookup& lookup)
{
    GuardedForm guarded;
    const FormScan scan = scanForm(form);
    if (!scan.problem.isEmpty()) {
        guarded.problem = scan.problem;
        return guarded;
    }
    const FormPlan plan = planForm(scan, lookup, guarded);
    guarded.text = rewriteForm(form, plan);
    if (guarded.text.isEmpty()) {
        guarded.problem = "cannot be written anew";
        guarded.stated.clear();
    }
    return guarded;
}
