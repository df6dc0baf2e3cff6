#include "ZV_form_guard.h"

#include "IconedLabel.h"
#include "ZV_bundle_text.h"
#include "ZV_value_bounds.h"

#include <QAction>
#include <QHash>
#include <QLabel>
#include <QMetaEnum>
#include <QMetaObject>
#include <QMetaProperty>
#include <QSet>
#include <QStringList>
#include <QTableWidget>
#include <QUrl>
#include <QWizardPage>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <initializer_list>
#include <vector>

// Qt's form reader matches element names whatever their case, attribute names exactly; so does this unit.
namespace {

// A widget element of the form, in document order.
struct FormWidget {
    QString className;
    // The widget it stands in; -1 for the form's own.
    int parent;
    // Its header rows and columns, as a table widget's are given.
    int rows = 0;
    int columns = 0;
};

// A property or attribute element, wherever it stands: a widget's, a layout's, an item's, an action's.
struct FormProperty {
    // The widget whose own property it is; -1 for attributes and the properties of anything else.
    int widget = -1;
    // The element it stands in, in lower case: "widget", "action", "item", "layout", ...
    QString owner;
    QString name;
    // The last value element it holds, which is the one Qt's builder takes, and that element's own text.
    QString kind;
    QString value;
    // The texts of that element's children (a size's width, a font's point size), by lower-case name.
    QHash<QString, QString> leaves;
    // The texts of its string values: strings, byte strings, the strings of a list or of an address.
    QStringList texts;
    // How many of those the last value element holds.
    int lastTexts = 0;
    bool holdsAddress = false;
    // Left out whatever it sets: it holds a picture or icon outside the bundle, or an element that Qt's
    // builder does not take as a value.
    bool leftOut = false;
};

struct FormScan {
    QString problem;
    std::vector<FormWidget> widgets;
    // Every property and attribute element, in document order.
    std::vector<FormProperty> properties;
    // The states of icons, by ordinal in document order, that name a picture outside the bundle.
    QSet<int> outsideStates;
    // Custom widget class to the class it extends, as Qt's builder reads the declarations.
    QHash<QString, QString> extends;
};

bool named(const QString& name, const char* tag)
{
    return name.compare(QLatin1String(tag), Qt::CaseInsensitive) == 0;
}

bool isHolder(const QString& name)
{
    return named(name, "property") || named(name, "attribute");
}

bool isOneOf(const QString& name, std::initializer_list<const char*> tags)
{
    for (const char* tag : tags) {
        if (named(name, tag))
            return true;
    }
    return false;
}

// The value elements Qt's builder reads in a property.
bool isValueKind(const QString& name)
{
    return isOneOf(name, {"bool",       "color",  "cstring",  "cursor",     "cursorShape", "enum",  "font",
                          "iconSet",    "pixmap", "palette",  "point",      "rect",        "set",   "locale",
                          "sizePolicy", "size",   "string",   "stringList", "number",      "float", "double",
                          "date",       "time",   "dateTime", "pointF",     "rectF",       "sizeF", "longLong",
                          "char",       "url",    "uInt",     "uLongLong",  "brush"});
}

bool isIconState(const QString& name)
{
    return isOneOf(
        name,
        {"normaloff", "normalon", "disabledoff", "disabledon", "activeoff", "activeon", "selectedoff", "selectedon"});
}

// A state of an icon, which Qt's builder loads on its own.
bool isIconStateOf(const QString& name, const QString& parent)
{
    return named(parent, "iconset") && isIconState(name);
}

// Whether an element with that name and those around it is a text that a property is set to.
bool carriesText(const QString& name, const QString& parent, const QString& grandparent)
{
    if (isHolder(parent))
        return named(name, "string") || named(name, "cstring");
    return named(name, "string") && (named(parent, "stringlist") || named(parent, "url")) && isHolder(grandparent);
}

// What an element's own text must be: the path of a picture inside the bundle.
enum class Reference { None, Picture, IconText };

Reference referenceOf(const QString& name, const QString& parent)
{
    if (named(name, "pixmap") || (named(parent, "iconset") && isIconState(name)))
        return Reference::Picture;
    if (named(name, "iconset"))
        return Reference::IconText;
    return Reference::None;
}

// Qt's builder makes a path without a folder relative to its working folder. An empty path and Designer's
// placeholder "." (the folder itself) name no picture that can be read.
bool isInside(Reference reference, const QString& text)
{
    if (reference == Reference::None)
        return true;
    return text.isEmpty() || text == QLatin1String(".") || isBundlePath(text);
}

// An element of the form being read.
struct OpenElement {
    QString name;
    int widget;
    // The property or attribute element it lies in, by ordinal; -1 outside one.
    int holder;
    Reference reference;
    bool carriesText;
    // Inside a custom widget declaration, whose picture Qt's builder never loads.
    bool declaration;
    QString text;
    // For a state of an icon, its ordinal; -1 for any other element.
    int state = -1;
    // For an icon, how many of its states name a picture inside the bundle and how many one outside.
    int statesInside = 0;
    int statesOutside = 0;
};

// The custom widget declarations of a form being read: only those of the form's own list, and of the last
// such list, count.
struct Declarations {
    QHash<QString, QString>& extends;
    QString className, base;

    void start(const std::vector<OpenElement>& open, const QString& name)
    {
        const size_t depth = open.size();
        if (depth == 1 && named(name, "customwidgets")) {
            extends.clear();
        } else if (depth == 2 && named(name, "customwidget") && named(open[1].name, "customwidgets")) {
            className.clear();
            base.clear();
        } else if (depth == 3 && named(open[2].name, "customwidget") && named(open[1].name, "customwidgets")) {
            // Qt's reader keeps the last of each.
            if (named(name, "class"))
                className.clear();
            else if (named(name, "extends"))
                base.clear();
        }
    }
    void characters(const std::vector<OpenElement>& open, const QStringRef& text)
    {
        if (open.size() == 4 && named(open[2].name, "customwidget") && named(open[1].name, "customwidgets")) {
            if (named(open[3].name, "class"))
                className += text;
            else if (named(open[3].name, "extends"))
                base += text;
        }
    }
    void end(const std::vector<OpenElement>& open)
    {
        if (open.size() == 3 && named(open[2].name, "customwidget") && named(open[1].name, "customwidgets"))
            extends.insert(className, base);
    }
};

// Texts are kept as far as their bound and a character more: whether a text passes the bound, and what it
// begins with, is all that is judged of it.
void appendJudged(QString& text, const QStringRef& more)
{
    if (text.size() <= maxTextLength)
        text += more.left(maxTextLength + 1 - text.size());
}

// Reads the whole form once, refusing it as soon as it passes a bound, before anything deeper is read.
FormScan scanForm(const QByteArray& form)
{
    FormScan scan;
    QXmlStreamReader reader(form);
    std::vector<OpenElement> open;
    Declarations declarations{scan.extends, {}, {}};
    int elements = 0;
    int states = 0;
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
            const QString grandparent = open.size() < 2 ? QString() : open[open.size() - 2].name;
            int widget = open.empty() ? -1 : open.back().widget;
            int holder = open.empty() ? -1 : open.back().holder;
            const bool declaration = named(name, "customwidget") || (!open.empty() && open.back().declaration);
            const QXmlStreamAttributes attributes = reader.attributes();
            declarations.start(open, name);
            if (holder >= 0 && isHolder(parent)) {
                FormProperty& property = scan.properties[size_t(holder)];
                property.kind = name.toLower();
                property.value.clear();
                property.leaves.clear();
                property.lastTexts = 0;
                property.leftOut = property.leftOut || !isValueKind(name);
            } else if (holder >= 0 && isHolder(grandparent)) {
                scan.properties[size_t(holder)].leaves.insert(name.toLower(), QString());
            }
            if (holder >= 0
                && (open.back().carriesText
                    || (isHolder(grandparent) && isOneOf(parent, {"stringlist", "url"}) && !named(name, "string")))) {
                // Qt's reader takes no other element inside a text, a list of texts or an address.
                scan.properties[size_t(holder)].leftOut = true;
            }
            if (widget >= 0 && named(parent, "widget") && (named(name, "row") || named(name, "column"))) {
                FormWidget& table = scan.widgets[size_t(widget)];
                ++(named(name, "row") ? table.rows : table.columns);
            }
            if (named(name, "widget")) {
                if (scan.widgets.size() >= size_t(maxFormWidgets)) {
                    scan.problem = QString("more than %1 widgets").arg(maxFormWidgets);
                    return scan;
                }
                scan.widgets.push_back({attributes.value("class").toString(), widget});
                widget = int(scan.widgets.size()) - 1;
            } else if (isHolder(name)) {
                holder = int(scan.properties.size());
                const bool own = named(name, "property") && widget >= 0 && named(parent, "widget");
                FormProperty property;
                property.widget = own ? widget : -1;
                property.owner = parent.toLower();
                property.name = attributes.value("name").toString();
                scan.properties.push_back(property);
            }
            // A theme name that holds a path reaches out of the icon theme's folders.
            const QStringRef theme = attributes.value("theme");
            if (named(name, "iconset") && (theme.contains(QLatin1Char('/')) || theme.contains(QLatin1Char('\\')))) {
                if (holder < 0) {
                    scan.problem = "an icon theme name that holds a path stands outside a property";
                    return scan;
                }
                scan.properties[size_t(holder)].leftOut = true;
            }
            open.push_back({name, widget, holder, referenceOf(name, parent), carriesText(name, parent, grandparent),
                            declaration, QString()});
            if (isIconStateOf(name, parent))
                open.back().state = states++;
            break;
        }
        case QXmlStreamReader::Characters: {
            if (open.empty())
                break;
            OpenElement& element = open.back();
            // Qt's reader takes an icon's own text without the blanks between its states.
            if ((element.reference != Reference::None
                 && (element.reference != Reference::IconText || !reader.isWhitespace()))
                || element.carriesText)
                appendJudged(element.text, reader.text());
            if (open.size() >= 2 && isHolder(open[open.size() - 2].name))
                appendJudged(scan.properties[size_t(element.holder)].value, reader.text());
            else if (open.size() >= 3 && isHolder(open[open.size() - 3].name))
                appendJudged(scan.properties[size_t(element.holder)].leaves[element.name.toLower()], reader.text());
            declarations.characters(open, reader.text());
            break;
        }
        case QXmlStreamReader::EndElement: {
            const OpenElement& element = open.back();
            const bool inside = element.declaration || isInside(element.reference, element.text);
            if (element.state >= 0) {
                // Each state of an icon is loaded on its own: one outside the bundle goes alone.
                OpenElement& icon = open[open.size() - 2];
                ++(inside ? icon.statesInside : icon.statesOutside);
                if (!inside)
                    scan.outsideStates.insert(element.state);
            }
            // An icon's own text is what Qt's builder loads only when no state is given; an icon all of
            // whose states lie outside would be loaded from it.
            const bool leftOut = element.reference == Reference::IconText
                ? element.statesInside == 0 && (element.statesOutside > 0 || !inside)
                : !inside && element.state < 0;
            if (leftOut || (!inside && element.state >= 0 && element.holder < 0)) {
                // Qt's reader takes pictures only in properties and attributes; should one stand elsewhere,
                // there is nothing to leave out but the form.
                if (element.holder < 0) {
                    scan.problem = "a picture outside the bundle stands outside a property";
                    return scan;
                }
                scan.properties[size_t(element.holder)].leftOut = true;
            }
            if (element.carriesText) {
                FormProperty& property = scan.properties[size_t(element.holder)];
                property.texts.append(element.text);
                property.holdsAddress = property.holdsAddress || named(open[open.size() - 2].name, "url");
                ++property.lastTexts;
            }
            declarations.end(open);
            open.pop_back();
            break;
        }
        default: break;
        }
    }
    if (reader.hasError())
        scan.problem = "not a form: " + reader.errorString();
    return scan;
}

// The classes Qt's builder makes for the form's classes. It makes a class it knows; for a custom class it
// makes the class it extends, and so on to the end of the chain. A chain that comes back to a class it has
// passed never ends: that makes the builder recurse until the stack is gone.
class ClassResolver {
public:
    ClassResolver(const QHash<QString, QString>& extends, const WidgetClassLookup& lookup)
        : extends(extends), lookup(lookup)
    {}

    // The class made for className (null when none is), or false when its chain goes round.
    bool resolve(const QString& className, const QMetaObject** made)
    {
        QStringList chain;
        QSet<QString> passed;
        QString name = className;
        const QMetaObject* meta = nullptr;
        for (;;) {
            const auto known = resolved.constFind(name);
            if (known != resolved.cend()) {
                meta = *known;
                break;
            }
            if ((meta = lookup(name)) != nullptr || !extends.contains(name) || name.isEmpty())
                break;
            if (passed.contains(name))
                return false;
            passed.insert(name);
            chain.append(name);
            name = extends.value(name);
        }
        for (const QString& passedName : qAsConst(chain))
            resolved.insert(passedName, meta);
        resolved.insert(className, meta);
        *made = meta;
        return true;
    }

private:
    const QHash<QString, QString>& extends;
    const WidgetClassLookup& lookup;
    QHash<QString, const QMetaObject*> resolved;
};

// What an enumeration property of a widget is given.
enum class EnumValue { Known, Refused, Foreign };

// Whether the value that Qt's builder hands an enumeration property has a name in the enumeration (for
// flags, whether every name given is one), and that value. Text is taken by name, and Qt itself refuses a
// name the enumeration lacks; a value of any other kind has no enumerator at all.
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
    } else if (given.kind == QLatin1String("string") || given.kind == QLatin1String("cstring")) {
        const QByteArray key = given.value.toUtf8();
        *value = property.isFlagType() ? enumeration.keysToValue(key.constData(), &ok)
                                       : enumeration.keyToValue(key.constData(), &ok);
        return ok ? EnumValue::Known : EnumValue::Refused;
    } else {
        return EnumValue::Foreign;
    }
    return ok && (property.isFlagType() || enumeration.valueToKey(*value) != nullptr) ? EnumValue::Known
                                                                                      : EnumValue::Foreign;
}

// How the texts of a property are confined, and whether they are cut to their bound first.
struct TextRule {
    enum Kind { Kept, StyleSheet, Markup } kind;
    Qt::TextFormat format;
    bool cut = false;
};

struct FormPlan {
    // Property and attribute elements left out, by ordinal.
    QSet<int> dropped;
    // Values held to their bounds: by ordinal, the new texts of the value's elements (a number, a size's
    // width and height, a font's point size) by lower-case name.
    QHash<int, QHash<QString, QString>> bounded;
    // Shown texts cut to their bound, by ordinal.
    QSet<int> cut;
    // By ordinal.
    std::vector<TextRule> rules;
};

// The class whose property a property element sets: the widget's, or an action's; null for anything else.
const QMetaObject* ownerOf(const FormProperty& given, const std::vector<const QMetaObject*>& metaOf)
{
    if (given.widget >= 0)
        return metaOf[size_t(given.widget)];
    return given.owner == QLatin1String("action") ? &QAction::staticMetaObject : nullptr;
}

// A widget's or an action's own property as its class declares it; invalid for any other.
QMetaProperty targetOf(const FormProperty& given, const std::vector<const QMetaObject*>& metaOf)
{
    const QMetaObject* meta = ownerOf(given, metaOf);
    const int index = meta ? meta->indexOfProperty(given.name.toUtf8().constData()) : -1;
    return index >= 0 ? meta->property(index) : QMetaProperty();
}

// The type of value that a value element gives, as Qt's builder reads it.
int typeOfKind(const QString& kind)
{
    static const QHash<QString, int> types = {
        {"number", QMetaType::Int},          {"uint", QMetaType::UInt},     {"longlong", QMetaType::LongLong},
        {"ulonglong", QMetaType::ULongLong}, {"double", QMetaType::Double}, {"float", QMetaType::Float},
        {"size", QMetaType::QSize},          {"sizef", QMetaType::QSizeF},  {"rect", QMetaType::QRect},
        {"rectf", QMetaType::QRectF},        {"font", QMetaType::QFont},    {"string", QMetaType::QString},
        {"cstring", QMetaType::QString},     {"url", QMetaType::QUrl},      {"stringlist", QMetaType::QStringList}};
    return types.value(kind, QMetaType::UnknownType);
}

// The value a property element gives, read as Qt's builder reads it (numbers with QString's conversions); a
// font by its point size alone. Invalid for the kinds that no bound concerns.
QVariant givenValue(const FormProperty& given)
{
    const auto leaf = [&given](const char* name) { return given.leaves.value(QLatin1String(name)); };
    switch (typeOfKind(given.kind)) {
    case QMetaType::Int: return given.value.toInt();
    case QMetaType::UInt: return given.value.toUInt();
    case QMetaType::LongLong: return given.value.toLongLong();
    case QMetaType::ULongLong: return given.value.toULongLong();
    case QMetaType::Double: return given.value.toDouble();
    case QMetaType::Float: return given.value.toFloat();
    case QMetaType::QSize: return QSize(leaf("width").toInt(), leaf("height").toInt());
    case QMetaType::QSizeF: return QSizeF(leaf("width").toDouble(), leaf("height").toDouble());
    case QMetaType::QRect:
        return QRect(leaf("x").toInt(), leaf("y").toInt(), leaf("width").toInt(), leaf("height").toInt());
    case QMetaType::QRectF:
        return QRectF(leaf("x").toDouble(), leaf("y").toDouble(), leaf("width").toDouble(), leaf("height").toDouble());
    case QMetaType::QFont: return given.leaves.contains("pointsize") ? QVariant(leaf("pointsize").toInt()) : QVariant();
    case QMetaType::QString: return given.value;
    case QMetaType::QUrl: return QUrl(given.texts.value(given.texts.size() - 1));
    case QMetaType::QStringList: return QStringList(given.texts.mid(given.texts.size() - given.lastTexts));
    default: return QVariant();
    }
}

QString numberText(const QVariant& number)
{
    switch (number.userType()) {
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(number.toDouble(), 'g', 17);
    case QMetaType::ULongLong: return QString::number(number.toULongLong());
    default: return QString::number(number.toLongLong());
    }
}

// The texts of the value's elements that give a bounded value.
QHash<QString, QString> elementsOf(const QString& kind, const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::QSize:
    case QMetaType::QSizeF: {
        const QSizeF size = value.toSizeF();
        return {{"width", numberText(size.width())}, {"height", numberText(size.height())}};
    }
    case QMetaType::QRect:
    case QMetaType::QRectF: {
        const QRectF rect = value.toRectF();
        return {{"width", numberText(rect.width())}, {"height", numberText(rect.height())}};
    }
    default: return {{kind == QLatin1String("font") ? QStringLiteral("pointsize") : kind, numberText(value)}};
    }
}

// Holds the value of a property element to its bound: left out when refused, its elements' texts given anew
// when clamped, a shown text cut as it is written.
void boundGiven(const FormProperty& given, int ordinal, const QMetaObject* meta, const QMetaProperty& target,
                FormPlan& plan)
{
    // A font's family, a colour's or a size's part: texts all the same, which Qt's builder reads whole.
    for (const QString& leaf : given.leaves) {
        if (leaf.size() > maxTextLength) {
            plan.dropped.insert(ordinal);
            return;
        }
    }
    const int type = target.isValid() ? target.userType() : typeOfKind(given.kind);
    const ValueCost cost = valueCost(meta, given.name.toUtf8(), type);
    const QVariant value = givenValue(given);
    BoundVerdict verdict = BoundVerdict::Kept;
    // A text given for a value of another type is read whole by Qt's builder before it is converted.
    if (cost != ValueCost::ShownText && cost != ValueCost::WholeText) {
        boundedValue(ValueCost::WholeText, value, &verdict);
        if (verdict == BoundVerdict::Refused) {
            plan.dropped.insert(ordinal);
            return;
        }
    }
    if (cost == ValueCost::Free)
        return;
    const QVariant bounded = boundedValue(cost, value, &verdict);
    if (verdict == BoundVerdict::Refused)
        plan.dropped.insert(ordinal);
    else if (verdict == BoundVerdict::Clamped && cost == ValueCost::ShownText)
        plan.cut.insert(ordinal);
    else if (verdict == BoundVerdict::Clamped)
        plan.bounded.insert(ordinal, elementsOf(given.kind, bounded));
}

// The row and column counts a table widget is given, as properties (by ordinal) and as header elements.
struct TableCounts {
    QVector<int> rowProperties, columnProperties;
    int rows = 0, columns = 0;
};

// A count property's value once bounded.
int countOf(const FormPlan& plan, const FormScan& scan, int ordinal)
{
    const auto bounded = plan.bounded.constFind(ordinal);
    const FormProperty& given = scan.properties[size_t(ordinal)];
    return bounded != plan.bounded.cend() ? bounded->value(given.kind).toInt() : givenValue(given).toInt();
}

// Qt's builder makes a table's cells as its counts are set, each count property in turn and then the header
// elements, so the largest of each must multiply within the bound. The counts given as properties are held
// down, never below what the header elements give; a table whose header elements alone give more cells is
// refused, as the other bounds of a form's structure are.
bool boundTableCells(const TableCounts& table, const FormScan& scan, FormPlan& plan, QString* problem)
{
    if (qint64(table.rows) * table.columns > maxTableCells) {
        *problem = QString("a table of more than %1 cells").arg(maxTableCells);
        return false;
    }
    const auto largest = [&](const QVector<int>& properties, int elements) {
        int count = elements;
        for (const int ordinal : properties)
            count = qMax(count, countOf(plan, scan, ordinal));
        return count;
    };
    const auto holdDown = [&](const QVector<int>& properties, int elements, int other) {
        const int allowed = int(qMax<qint64>(elements, maxTableCells / qMax(1, other)));
        for (const int ordinal : properties) {
            const FormProperty& given = scan.properties[size_t(ordinal)];
            if (countOf(plan, scan, ordinal) > allowed)
                plan.bounded.insert(ordinal, {{given.kind, QString::number(allowed)}});
        }
    };
    int rows = largest(table.rowProperties, table.rows), columns = largest(table.columnProperties, table.columns);
    // The larger first, then the other: the second pass ends within the bound, as the header elements do.
    const bool rowsFirst = rows >= columns;
    for (int pass = 0; pass < 2 && qint64(rows) * columns > maxTableCells; ++pass) {
        if (rowsFirst == (pass == 0))
            holdDown(table.rowProperties, table.rows, columns);
        else
            holdDown(table.columnProperties, table.columns, rows);
        rows = largest(table.rowProperties, table.rows);
        columns = largest(table.columnProperties, table.columns);
    }
    return true;
}

// Whether the texts of a property name only what lies inside the bundle where the property loads them: an
// address property (or an address value) loads what its text names, a search path every file a page names.
bool referencesInside(const FormProperty& given, const QMetaProperty& target)
{
    const bool address = given.holdsAddress || (target.isValid() && target.userType() == QMetaType::QUrl);
    const bool searchPath = given.name == QLatin1String("searchPaths");
    for (const QString& text : given.texts) {
        if ((address && !text.isEmpty() && !isBundleReference(text)) || (searchPath && !isBundlePath(text)))
            return false;
    }
    return true;
}

// The text formats the form gives each widget (a label's textFormat, a wizard's titleFormat, ...), by
// property name: the last one of each, as Qt's builder sets them in order.
using TextFormats = std::vector<QHash<QString, int>>;

Qt::TextFormat formatOf(const TextFormats& formats, int widget, const char* property)
{
    return widget >= 0 ? Qt::TextFormat(formats[size_t(widget)].value(property, Qt::AutoText)) : Qt::AutoText;
}

bool isLabel(const QMetaObject* meta)
{
    return meta && (meta->inherits(&QLabel::staticMetaObject) || meta->inherits(&IconedLabel::staticMetaObject));
}

// What a property shows its texts as.
TextRule textRule(const FormProperty& given, const FormScan& scan, const std::vector<const QMetaObject*>& metaOf,
                  const TextFormats& formats)
{
    const QString& name = given.name;
    if (name == QLatin1String("styleSheet"))
        return {TextRule::StyleSheet, Qt::PlainText};
    if (name == QLatin1String("toolTip") || name == QLatin1String("whatsThis"))
        return {TextRule::Markup, Qt::AutoText};
    if (name == QLatin1String("html"))
        return {TextRule::Markup, Qt::RichText};
    if (name == QLatin1String("markdown"))
        return {TextRule::Markup, Qt::MarkdownText};
    // An action without a tool tip of its own shows its text as one.
    if (given.owner == QLatin1String("action") && (name == QLatin1String("text") || name == QLatin1String("iconText")))
        return {TextRule::Markup, Qt::AutoText};
    if (given.widget < 0)
        return {TextRule::Kept, Qt::PlainText};
    const QMetaObject* meta = metaOf[size_t(given.widget)];
    if (name == QLatin1String("text") && isLabel(meta))
        return {TextRule::Markup, formatOf(formats, given.widget, "textFormat")};
    // A wizard shows its pages' titles in labels of its own, in its own formats.
    if (meta && meta->inherits(&QWizardPage::staticMetaObject)) {
        const int wizard = scan.widgets[size_t(given.widget)].parent;
        if (name == QLatin1String("title"))
            return {TextRule::Markup, formatOf(formats, wizard, "titleFormat")};
        if (name == QLatin1String("subTitle"))
            return {TextRule::Markup, formatOf(formats, wizard, "subTitleFormat")};
    }
    return {TextRule::Kept, Qt::PlainText};
}

bool planForm(const FormScan& scan, const WidgetClassLookup& lookup, FormPlan& plan, QString* problem)
{
    ClassResolver resolver(scan.extends, lookup);
    for (auto it = scan.extends.cbegin(); it != scan.extends.cend(); ++it) {
        const QMetaObject* meta = nullptr;
        if (!resolver.resolve(it.key(), &meta)) {
            *problem = QString("the custom widget class %1 extends itself through others").arg(it.key());
            return false;
        }
    }
    std::vector<const QMetaObject*> metaOf;
    for (const FormWidget& widget : scan.widgets) {
        const QMetaObject* meta = nullptr;
        resolver.resolve(widget.className, &meta);
        metaOf.push_back(meta);
    }
    TextFormats formats(scan.widgets.size());
    QHash<int, TableCounts> tables;
    for (int ordinal = 0; ordinal < int(scan.properties.size()); ++ordinal) {
        const FormProperty& given = scan.properties[size_t(ordinal)];
        const QMetaProperty target = targetOf(given, metaOf);
        if (given.leftOut || !referencesInside(given, target)) {
            plan.dropped.insert(ordinal);
            continue;
        }
        if (!target.isValid() || !target.isEnumType()) {
            boundGiven(given, ordinal, ownerOf(given, metaOf), target, plan);
            // The two counts a table widget declares are its rows and its columns.
            if (target.isValid() && target.enclosingMetaObject() == &QTableWidget::staticMetaObject
                && valueCost(target.enclosingMetaObject(), target.name(), target.userType()) == ValueCost::ItemCount
                && !plan.dropped.contains(ordinal)) {
                TableCounts& table = tables[given.widget];
                (given.name.startsWith(QLatin1String("row")) ? table.rowProperties : table.columnProperties)
                    .append(ordinal);
            }
            continue;
        }
        int value = 0;
        const EnumValue known = enumValue(target, given, &value);
        if (known == EnumValue::Foreign)
            plan.dropped.insert(ordinal);
        else if (known == EnumValue::Known && given.widget >= 0
                 && qstrcmp(target.enumerator().name(), "TextFormat") == 0)
            formats[size_t(given.widget)].insert(given.name, value);
    }
    for (int widget = 0; widget < int(scan.widgets.size()); ++widget) {
        const QMetaObject* meta = metaOf[size_t(widget)];
        if (!meta || !meta->inherits(&QTableWidget::staticMetaObject))
            continue;
        TableCounts& table = tables[widget];
        table.rows = scan.widgets[size_t(widget)].rows;
        table.columns = scan.widgets[size_t(widget)].columns;
        if (!boundTableCells(table, scan, plan, problem))
            return false;
    }
    for (int ordinal = 0; ordinal < int(scan.properties.size()); ++ordinal) {
        plan.rules.push_back(textRule(scan.properties[size_t(ordinal)], scan, metaOf, formats));
        plan.rules.back().cut = plan.cut.contains(ordinal);
    }
    return true;
}

QString confined(const TextRule& rule, const QString& text)
{
    switch (rule.kind) {
    case TextRule::Kept: return text;
    case TextRule::StyleSheet: return confineStyleSheet(text);
    case TextRule::Markup: return confineText(text, rule.format);
    }
    return text;
}

// An element whose text is written only once it has been read whole and confined.
struct TextHolder {
    size_t depth;
    TextRule rule;
    QString text;
};

// The attributes of a layout or of a layout's item as Qt's builder is to read them: a grid makes every row
// and column up to an item's place and span, so those are held to the count bound (and a place to zero and
// above), and a grid's minimum row heights and column widths to the pixel bound. False when they stay as
// they are.
bool boundAttributes(const QString& element, const QXmlStreamAttributes& given, QXmlStreamAttributes* bounded)
{
    const bool item = named(element, "item"), layout = named(element, "layout");
    if (!item && !layout)
        return false;
    bool changed = false;
    for (const QXmlStreamAttribute& attribute : given) {
        const QStringRef name = attribute.name();
        QString value = attribute.value().toString();
        const bool place = name == QLatin1String("row") || name == QLatin1String("column");
        if (item && (place || name == QLatin1String("rowspan") || name == QLatin1String("colspan"))) {
            BoundVerdict verdict = BoundVerdict::Kept;
            const QVariant count = boundedValue(ValueCost::ItemCount, value.toInt(), &verdict);
            if (verdict == BoundVerdict::Clamped)
                value = count.toString();
            // A span below zero reaches to the grid's edge; a place there would index before the grid.
            else if (place && count.toInt() < 0)
                value = QStringLiteral("0");
        } else if (layout
                   && (name == QLatin1String("rowminimumheight") || name == QLatin1String("columnminimumwidth"))) {
            QStringList extents = value.split(QLatin1Char(','));
            for (QString& extent : extents) {
                BoundVerdict verdict = BoundVerdict::Kept;
                const QVariant pixels = boundedValue(ValueCost::PixelExtent, extent.toInt(), &verdict);
                if (verdict == BoundVerdict::Clamped)
                    extent = pixels.toString();
            }
            value = extents.join(QLatin1Char(','));
        }
        if (value == attribute.value()) {
            bounded->append(attribute);
        } else {
            bounded->append(QXmlStreamAttribute(attribute.namespaceUri().toString(), name.toString(), value));
            changed = true;
        }
    }
    return changed;
}

// Writes the form anew with its texts confined, its values held to their bounds and the refused properties,
// attributes and icon states left out. The form has been read once already, so it is well formed and within
// the bounds. What a document type declared (entities, attribute defaults) comes out written in full, and the
// declaration itself is left out.
QByteArray rewriteForm(const QByteArray& form, const FormPlan& plan, const QSet<int>& outsideStates)
{
    QByteArray out;
    QXmlStreamReader reader(form);
    QXmlStreamWriter writer(&out);
    std::vector<QString> open;
    // The property or attribute element each open element lies in, by ordinal.
    std::vector<int> holderOf;
    std::vector<TextHolder> holders;
    int holderCount = 0;
    int stateCount = 0;
    // While an element is left out, or its content replaced, the depth of its parent, or its own.
    size_t skipFrom = 0;
    bool skipping = false;
    size_t replacing = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (skipping || replacing > 0) {
            // What lies inside still counts, so that the ordinals stay those of the scan.
            if (token == QXmlStreamReader::StartElement) {
                const QString name = reader.name().toString();
                holderCount += isHolder(name) ? 1 : 0;
                stateCount += isIconStateOf(name, open.back()) ? 1 : 0;
                open.push_back(name);
            } else if (token == QXmlStreamReader::EndElement) {
                if (replacing == open.size()) {
                    writer.writeEndElement();
                    holderOf.pop_back();
                    replacing = 0;
                }
                open.pop_back();
            }
            if (skipping && open.size() == skipFrom)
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
            const QString grandparent = open.size() < 2 ? QString() : open[open.size() - 2];
            int holder = holderOf.empty() ? -1 : holderOf.back();
            bool leftOut = false;
            if (isHolder(name)) {
                holder = holderCount++;
                leftOut = plan.dropped.contains(holder);
            } else if (isIconStateOf(name, parent)) {
                leftOut = outsideStates.contains(stateCount++);
            }
            if (leftOut) {
                skipFrom = open.size();
                skipping = true;
                open.push_back(name);
                break;
            }
            QXmlStreamAttributes attributes;
            if (boundAttributes(name, reader.attributes(), &attributes)) {
                writer.writeStartElement(reader.namespaceUri().toString(), name);
                for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations())
                    writer.writeNamespace(declaration.namespaceUri().toString(), declaration.prefix().toString());
                writer.writeAttributes(attributes);
            } else {
                writer.writeCurrentToken(reader);
            }
            open.push_back(name);
            holderOf.push_back(holder);
            // A bounded value's number, or a bounded size's width or font's point size.
            const auto bounded = plan.bounded.constFind(holder);
            if (bounded != plan.bounded.cend() && (isHolder(parent) || isHolder(grandparent))
                && bounded->contains(name.toLower())) {
                writer.writeCharacters(bounded->value(name.toLower()));
                replacing = open.size();
            } else if (holder >= 0 && carriesText(name, parent, grandparent)) {
                holders.push_back({open.size(), plan.rules[size_t(holder)], QString()});
            }
            break;
        }
        case QXmlStreamReader::Characters:
            // A text to be cut is kept only as far as it is written.
            if (!holders.empty() && holders.back().depth == open.size() && holders.back().rule.cut)
                appendJudged(holders.back().text, reader.text());
            else if (!holders.empty() && holders.back().depth == open.size())
                holders.back().text += reader.text();
            else
                writer.writeCurrentToken(reader);
            break;
        case QXmlStreamReader::EndElement:
            if (!holders.empty() && holders.back().depth == open.size()) {
                const TextHolder& holder = holders.back();
                // Cut before it is confined: confining reads a rich text whole.
                const QString shown =
                    holder.rule.cut ? boundedValue(ValueCost::ShownText, holder.text).toString() : holder.text;
                const QString text = confined(holder.rule, shown);
                if (!text.isEmpty())
                    writer.writeCharacters(text);
                holders.pop_back();
            }
            writer.writeCurrentToken(reader);
            open.pop_back();
            holderOf.pop_back();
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
    FormPlan plan;
    if (!planForm(scan, lookup, plan, &guarded.problem))
        return guarded;
    guarded.text = rewriteForm(form, plan, scan.outsideStates);
    if (guarded.text.isEmpty())
        guarded.problem = "cannot be written anew";
    return guarded;
}
