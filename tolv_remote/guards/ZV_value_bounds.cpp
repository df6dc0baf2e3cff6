/*
 * Decides what a property value sent by a server may cost, and holds it to that. valueCost sorts a
 * property by its meta-type, its name and, for sliders, the class that declares it. boundedValue
 * then applies the bound that matches that sort and reports the value as kept, clamped or refused.
 * The pixel and font bounds are worked out on each call from the application's device pixel ratio
 * and the primary screen's dots per inch. exceedsStyleBounds checks one style sheet declaration
 * against the same bounds; boundValueCombinations and boundFormExtent adjust a slider and a form
 * once their values are written.
 */
#include "ZV_value_bounds.h"

#include <QAbstractSlider>
#include <QFont>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMetaProperty>
#include <QRect>
#include <QRectF>
#include <QRegularExpression>
#include <QScreen>
#include <QSize>
#include <QSizeF>
#include <QSlider>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// The meta-types whose cost is their length in characters, measured by textLength.
bool isText(int type)
{
    switch (type) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QStringList:
    case QMetaType::QUrl:
    case QMetaType::QKeySequence: return true;
    default: return false;
    }
}

// Every integer width and both floating types; boundedNumber converts any of them through double.
bool isNumber(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
    }
}

bool containsAny(const QString& text, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&text](const char* word) { return text.contains(QLatin1String(word), Qt::CaseInsensitive); });
}

// The words of a number's name that make it a width or a height on the screen. "Size" alone is not one of
// them: a plot's history size and a list view's batch size count other things.
bool namesPixelExtent(const QByteArray& name)
{
    return containsAny(QString::fromLatin1(name),
                       {"width", "height", "margin", "spacing", "indent", "length", "sectionsize"});
}

// The range of a slider, a dial or a scroll bar, which their painting divides and steps through in ints.
bool isDrawnRange(const QMetaObject* meta, const QByteArray& name)
{
    // A null meta means a layout's, an item's or a spacer's property, and that is never a drawn
    // range.
    if (!meta || !meta->inherits(&QAbstractSlider::staticMetaObject))
        return false;
    const int index = meta->indexOfProperty(name.constData());
    if (index < 0)
        return false;
    // Only properties declared by QAbstractSlider or QSlider count, so a subclass's own number on
    // a dial or scroll bar falls through to the name checks.
    const QMetaObject* declaring = meta->property(index).enclosingMetaObject();
    return declaring == &QAbstractSlider::staticMetaObject || declaring == &QSlider::staticMetaObject;
}

// A number held at most at bound (and, when lower is given, at least at -bound), in its own type.
QVariant boundedNumber(const QVariant& value, double bound, bool lower, bool* clamped)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    // A value that is not a number, or is NaN, or lies within range is returned as it came, so a
    // negative size or count (lower false) is kept.
    if (!ok || std::isnan(number) || (number <= bound && (!lower || number >= -bound)))
        return value;
    *clamped = true;
    // Clamps to the nearer end and converts back, so an int 200000 held to maxItemCount comes back
    // as the int 100000.
    QVariant result(number > bound ? bound : -bound);
    result.convert(value.userType());
    return result;
}

int bounded(int extent, int bound, bool* clamped)
{
    if (extent <= bound)
        return extent;
    *clamped = true;
    return bound;
}

qreal bounded(qreal extent, qreal bound, bool* clamped)
{
    // Written as a negation so that a NaN extent passes through unchanged rather than being
    // clamped.
    if (!(extent > bound))
        return extent;
    *clamped = true;
    return bound;
}

QVariant boundedExtent(const QVariant& value, bool* clamped)
{
    const int bound = pixelExtentBound();
    switch (value.userType()) {
    case QMetaType::QSize: {
        const QSize size = value.toSize();
        return QSize(bounded(size.width(), bound, clamped), bounded(size.height(), bound, clamped));
    }
    case QMetaType::QSizeF: {
        const QSizeF size = value.toSizeF();
        return QSizeF(bounded(size.width(), qreal(bound), clamped), bounded(size.height(), qreal(bound), clamped));
    }
    case QMetaType::QRect: {
        const QRect rect = value.toRect();
        // Only the size of a rectangle is held; its position is kept whatever it is.
        return QRect(rect.topLeft(),
                     QSize(bounded(rect.width(), bound, clamped), bounded(rect.height(), bound, clamped)));
    }
    case QMetaType::QRectF: {
        const QRectF rect = value.toRectF();
        return QRectF(
            rect.topLeft(),
            QSizeF(bounded(rect.width(), qreal(bound), clamped), bounded(rect.height(), qreal(bound), clamped)));
    }
    // A plain number here already has a pixel name, as valueCost decided; any other type is left
    // alone.
    default: return isNumber(value.userType()) ? boundedNumber(value, bound, false, clamped) : value;
    }
}

QVariant boundedFont(const QVariant& value, bool* clamped)
{
    if (value.userType() != QMetaType::QFont)
        return isNumber(value.userType()) ? boundedNumber(value, fontPointBound(), false, clamped) : value;
    QFont font = value.value<QFont>();
    // A QFont sized in pixels reports a point size of -1 and one sized in points a pixel size of
    // -1, so only the size that is actually set can trip its check.
    if (font.pointSizeF() > fontPointBound()) {
        font.setPointSizeF(fontPointBound());
        *clamped = true;
    }
    if (font.pixelSize() > fontPixelBound()) {
        font.setPixelSize(fontPixelBound());
        *clamped = true;
    }
    return font;
}

// The length a text takes: its characters, and for a list all of them.
qint64 textLength(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::QString: return value.toString().size();
    case QMetaType::QByteArray: return value.toByteArray().size();
    case QMetaType::QUrl: return value.toUrl().toString().size();
    case QMetaType::QKeySequence: return value.value<QKeySequence>().toString().size();
    case QMetaType::QStringList: {
        qint64 length = 0;
        for (const QString& text : value.toStringList())
            length += text.size();
        return length;
    }
    default: return 0;
    }
}

// The text's first maxTextLength characters, a pair of surrogates kept whole.
QString cut(const QString& text)
{
    int length = maxTextLength;
    // Called only for a text longer than maxTextLength, so index length - 1 exists; a high
    // surrogate there would be split from its low half, so the cut moves one character earlier.
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

} // namespace

ValueCost valueCost(const QMetaObject* meta, const QByteArray& name, int type)
{
    if (isText(type)) {
        const bool whole =
            type == QMetaType::QUrl || type == QMetaType::QStringList || name == "styleSheet" || name == "objectName";
        return whole ? ValueCost::WholeText : ValueCost::ShownText;
    }
    if (isNumber(type) && isDrawnRange(meta, name))
        return ValueCost::DrawnRange;
    // Checked before the size types, so maximumSize and maxLength are Free while minimumSize is a
    // PixelExtent.
    if (name.startsWith("max"))
        return ValueCost::Free;
    switch (type) {
    case QMetaType::QSize:
    case QMetaType::QSizeF:
    case QMetaType::QRect:
    case QMetaType::QRectF: return ValueCost::PixelExtent;
    case QMetaType::QFont: return ValueCost::FontSize;
    default: break;
    }
    if (!isNumber(type))
        return ValueCost::Free;
    // For example, rowCount gives ItemCount and minimumWidth gives PixelExtent through its name.
    if (name.endsWith("Count"))
        return ValueCost::ItemCount;
    return namesPixelExtent(name) ? ValueCost::PixelExtent : ValueCost::Free;
}

QVariant boundedValue(ValueCost cost, const QVariant& value, BoundVerdict* verdict)
{
    bool clamped = false;
    QVariant result = value;
    switch (cost) {
    case ValueCost::Free: break;
    case ValueCost::PixelExtent: result = boundedExtent(value, &clamped); break;
    case ValueCost::FontSize: result = boundedFont(value, &clamped); break;
    case ValueCost::ItemCount: result = boundedNumber(value, maxItemCount, false, &clamped); break;
    case ValueCost::DrawnRange: result = boundedNumber(value, maxDrawnRangeEnd, true, &clamped); break;
    case ValueCost::ShownText:
    case ValueCost::WholeText:
        if (textLength(value) <= maxTextLength)
            break;
        // A ShownText of any other type, such as a QKeySequence, is refused just like a WholeText,
        // because only a string or a byte array can be cut.
        if (cost == ValueCost::ShownText && value.userType() == QMetaType::QString) {
            result = cut(value.toString());
            clamped = true;
        } else if (cost == ValueCost::ShownText && value.userType() == QMetaType::QByteArray) {
            result = value.toByteArray().left(maxTextLength);
            clamped = true;
        } else {
            result = QVariant();
        }
        break;
    }
    if (verdict) {
        // An invalid input stays invalid and counts as Kept; only a valid value turned invalid is
        // Refused.
        const bool refused = value.isValid() && !result.isValid();
        *verdict = refused ? BoundVerdict::Refused : clamped ? BoundVerdict::Clamped : BoundVerdict::Kept;
    }
    return result;
}

namespace {

double devicePixelRatio()
{
    // Without a QGuiApplication there is no display, and the ratio is taken as 1; a ratio below 1
    // never raises the bounds.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? qMax(1.0, qApp->devicePixelRatio()) : 1.0;
}

} // namespace

int pixelExtentBound()
{
    // At a ratio of 2 this gives 2048 logical pixels, and fontPixelBound gives 512.
    return qMax(1, int(maxDevicePixelExtent / devicePixelRatio()));
}

int fontPixelBound()
{
    return qMax(1, int(maxFontDevicePixels / devicePixelRatio()));
}

double fontPointBound()
{
    const QScreen* screen =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    const double dotsPerInch = screen ? qMax(1.0, screen->logicalDotsPerInchY()) : 96.0;
    // Pixels to points at 72 per inch: 1024 pixels at 96 dots per inch and ratio 1 give 768
    // points.
    return fontPixelBound() * 72.0 / dotsPerInch;
}

bool exceedsStyleBounds(const QString& declaration)
{
    const int colon = declaration.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    const QString property = declaration.left(colon).trimmed();
    // A limit costs nothing whatever its size.
    if (property.startsWith(QLatin1String("max-"), Qt::CaseInsensitive))
        return false;
    // A font declaration counts bare numbers as lengths and is held to the font bound instead of
    // the extent bound.
    const bool font = property.contains(QLatin1String("font"), Qt::CaseInsensitive);
    const bool length = font
        || containsAny(property,
                       {"width", "height", "size", "radius", "margin", "padding", "spacing", "border", "outline", "top",
                        "left", "right", "bottom"});
    const double bound = font ? fontPixelBound() : pixelExtentBound();
    // Numbers that stand alone: not the digits of a colour (#a0b0c0) or of a name, whose characters past
    // ASCII are all name characters to Qt's scanner.
    static const QRegularExpression number("(?<![#\\w.\\x{80}-\\x{FFFF}])(\\d+(?:\\.\\d*)?|\\.\\d+)([a-z]*)",
                                           QRegularExpression::CaseInsensitiveOption);
    for (auto it = number.globalMatch(declaration, colon + 1); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString unit = match.captured(2).toLower();
        double pixels = match.captured(1).toDouble();
        // Units convert to pixels at 96 dots per inch with a 16-pixel em: "font-size: 60em" is 960
        // pixels, within 1024, while "width: 5000px" passes 4096. Percentages and other units are
        // skipped.
        if (unit == QLatin1String("pt"))
            pixels *= 4.0 / 3.0;
        else if (unit == QLatin1String("em") || unit == QLatin1String("ex"))
            pixels *= 16.0;
        else if (!(unit == QLatin1String("px") || (unit.isEmpty() && length)))
            continue;
        if (pixels > bound)
            return true;
    }
    return false;
}

void boundValueCombinations(QObject* object)
{
    auto* slider = qobject_cast<QSlider*>(object);
    if (!slider || slider->tickPosition() == QSlider::NoTicks)
        return;
    // Qt draws a tick every tickInterval, or else every single step or page step, or every unit.
    int interval = slider->tickInterval();
    if (interval <= 0) {
        const int steps[] = {slider->singleStep(), slider->pageStep()};
        interval = INT_MAX;
        for (const int step : steps) {
            if (step > 0)
                interval = qMin(interval, step);
        }
        if (interval == INT_MAX)
            interval = 1;
    }
    // Taken in 64 bits, because a range from INT_MIN to INT_MAX overflows an int.
    const qint64 span = qint64(slider->maximum()) - slider->minimum();
    // The interval is raised to the span divided by maxSliderTicks, rounded up: a range of
    // 1,000,000 at interval 1 gets 245, about 4082 ticks.
    if (span / interval > maxSliderTicks)
        slider->setTickInterval(int(qMin<qint64>(INT_MAX, (span + maxSliderTicks - 1) / maxSliderTicks)));
}

void boundFormExtent(QWidget* form)
{
    QSize bound(pixelExtentBound(), pixelExtentBound());
    // Each dimension grows to the largest screen's, so a form is never held below a whole screen.
    for (const QScreen* screen : QGuiApplication::screens())
        bound = bound.expandedTo(screen->size());
    const QSize maximum = form->maximumSize().boundedTo(bound);
    // The maximum is only ever lowered, and it is written only when it changes.
    if (maximum != form->maximumSize())
        form->setMaximumSize(maximum);
}
