#pragma once

#include <QByteArray>
#include <QVariant>

class QObject;
class QString;
class QWidget;
struct QMetaObject;

// What honouring a value that a server sets costs the panel, the same for a value of the form and one of a
// diff: each kind of value whose cost grows with it is held to a bound far above what a real form uses and
// far below what would hold the Qt thread or take the panel's memory. Device pixels are what a widget's
// backing store, pixmaps and glyphs take, so the bounds in pixels are divided by the display's pixel ratio.

// A width or a height that a widget lays out, draws or allocates by: 4096 device pixels, more than two full-HD
// screens across and nearly four high, and the side of a 16-megapixel picture (64 MiB at 32 bits), as large
// as the bundle's pictures may be.
constexpr int maxDevicePixelExtent = 4096;
// A font's size: a glyph no taller than a 1024-pixel screen (768 points at 96 dots per inch).
constexpr int maxFontDevicePixels = 1024;
// Rows, columns, items, pages, sections and places in a grid that a widget makes: as many as a form's elements
// (maxFormElements) could fill.
constexpr int maxItemCount = 100000;
// The cells of one table, rows times columns: a million, 8 MiB of the table's cell slots.
constexpr qint64 maxTableCells = 1000000;
// The characters of one text, or of all texts of a list: more than a 4K screen shows in a 12-pixel font, and
// three times a long help text.
constexpr int maxTextLength = 65536;
// The ends and steps of a range that a widget draws to scale (a slider, a dial, a scroll bar): the width of
// the range and an end plus a step stay inside an int, where such widgets do their arithmetic.
constexpr int maxDrawnRangeEnd = (1 << 30) - 1;
// Tick marks one slider draws: at most one for each pixel of its longest extent.
constexpr int maxSliderTicks = maxDevicePixelExtent;

// How the cost of honouring a property's value grows with the value, judged from the property's type and,
// for numbers, its meaning as the class declares it.
enum class ValueCost {
    // Nothing the panel draws or keeps grows with it, or the widget bounds it itself: booleans, colours,
    // positions, times, ranges of values, and limits (a "max..." property, whose class starts without one).
    Free,
    // A width or height: sizes and rectangles, and numbers that name a width, height, margin, spacing,
    // indent, header section size or a length in characters.
    PixelExtent,
    // A font's point or pixel size.
    FontSize,
    // A number of things a widget makes: a property whose name ends in "Count".
    ItemCount,
    // An end or step of a range a widget draws to scale: the range properties of QAbstractSlider.
    DrawnRange,
    // A text a widget shows: cut to the bound, as its beginning still tells the operator something.
    ShownText,
    // A text that means something only whole: a style sheet, an address, an object's name, a list of texts.
    // One past the bound is refused, as a part of it would be another sheet, address, name or list.
    WholeText,
};

// The cost of a property: meta is the class that has it (null for a layout's, an item's or a spacer's, which
// are judged by name and type alone), name the property's name, type its value's meta-type.
ValueCost valueCost(const QMetaObject* meta, const QByteArray& name, int type);

enum class BoundVerdict { Kept, Clamped, Refused };

// The value as the panel honours it: kept, clamped to its bound (a size in each dimension, a font's size, a
// shown text cut), or refused (an invalid QVariant) when a part of it would mean something else. Values
// below zero are Qt's "none" or "unset" for sizes and counts, cost nothing, and are kept.
QVariant boundedValue(ValueCost cost, const QVariant& value, BoundVerdict* verdict = nullptr);

// The bounds of the display the panel runs on, in its logical pixels and points.
int pixelExtentBound();
int fontPixelBound();
double fontPointBound();

// Whether a style sheet declaration, given as the words Qt reads from it, sets a length past the bounds: a
// number with a unit of length, or a bare number in a declaration of a length (a width, a height, a size, a
// radius, a margin, a padding, a spacing, a border, a font, an outline or a position).
bool exceedsStyleBounds(const QString& declaration);

// Bounds what the values of one built widget cost together: a slider draws at most maxSliderTicks ticks
// over its range. Run after a form is built and after a diff is written, before the widget is painted.
void boundValueCombinations(QObject* object);

// A built form asks its window for at most pixelExtentBound() pixels each way, or the screen when that is
// larger: the window's backing store is what its layouts' minimum sizes add up to, and a form's widgets,
// each within its bounds, could add up without end. Widgets that need more are shown cut.
void boundFormExtent(QWidget* form);
