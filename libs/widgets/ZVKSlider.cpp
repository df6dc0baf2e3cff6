/*
 * A touch value setter built on a group box whose generated form supplies the bar and five
 * buttons. The bar carries an event filter, so its paint and mouse events come through
 * eventFilter, which paints with drawBar and turns taps into setValue calls. Every path to a new
 * value (buttons, slots, ID slots, bar taps) goes through setValue, which snaps the value onto the
 * precision's grid, clamps it and, when it differs from the last shown value, calls updateCaption
 * to rebuild the caption and emit the signals. The ID slots act only when their id matches setID,
 * and the ID signals carry clickID.
 */
#include "ZVKSlider.h"

#include "DisplayScale.h"
#include "ui_ZVKSlider.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <climits>
#include <cmath>

namespace {

// Halves go up: 2.5 -> 3, -2.5 -> -2. Kept in double so that sizes beyond 2^31 (a large download on
// the progress bar) stay exact.
double roundHalfUp(double x)
{
    return std::floor(x + 0.5);
}

// The value as the int signals carry it: truncated toward zero, held inside the int range.
int truncated(double v)
{
    // Converting NaN or a double beyond the int range to int is undefined behaviour, so those
    // cases are settled before the cast.
    if (std::isnan(v))
        return 0;
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}

} // namespace

// The filter sends the bar's events to eventFilter; the zero button stays hidden until a range
// spans zero, and updateCaption builds the first caption (its signals reach no connection yet).
ZVKSlider::ZVKSlider(QWidget* parent) : QGroupBox(parent), m_ui(new Ui_ZVKSlider)
{
    m_ui->setupUi(this);
    m_ui->bar->installEventFilter(this);
    m_ui->qt_pbZero->hide();
    updateCaption();
}

ZVKSlider::~ZVKSlider()
{
    delete m_ui;
}

int ZVKSlider::spacing() const
{
    return m_ui->horizontalLayout->spacing();
}

QSize ZVKSlider::minimumButtonSize() const
{
    return m_ui->qt_pbDec->minimumSize();
}

double ZVKSlider::onGrid(double v) const
{
    // Example with precision 0.5: 1.3 gives 2.6, floor(3.1) is 3, so 1.5; 1.25 gives 2.5, which
    // rounds up to 3, also 1.5.
    return roundHalfUp(v / m_precision) * m_precision;
}

void ZVKSlider::updateCaption()
{
    m_caption = m_title;
    // Example: title "Temp %v", value 21.5 and 1 decimal give "Temp 21.5".
    m_caption.replace(QLatin1String("%v"), QString::number(m_value, 'f', m_decimals));
    // Inside the bar the group box title is cleared and drawBar paints the caption instead.
    if (m_titleInsideBar) {
        QGroupBox::setTitle(QString());
        update();
    } else {
        QGroupBox::setTitle(m_caption);
    }
    // The int signals get the truncated value, so -2.7 is sent as -2.
    const int whole = truncated(m_value);
    emit valueChanged(m_value);
    emit valueChanged(whole);
    emit valueChangedID(m_clickID, m_value);
    emit valueChangedID(m_clickID, whole);
}

void ZVKSlider::enable()
{
    setEnabled(true);
}

void ZVKSlider::disable()
{
    setEnabled(false);
}

void ZVKSlider::setClickID(int id)
{
    m_clickID = id;
}

void ZVKSlider::setSetID(int id)
{
    m_setID = id;
}

void ZVKSlider::setSpacing(int value)
{
    m_ui->horizontalLayout->setSpacing(value);
}

void ZVKSlider::setMinimumButtonSize(QSize sz)
{
    for (ZVKButton* button : {m_ui->qt_pbDec, m_ui->qt_pbInc, m_ui->qt_pbMax, m_ui->qt_pbMin, m_ui->qt_pbZero})
        button->setMinimumSize(sz);
}

void ZVKSlider::setValue(double val)
{
    // The lower bound first: with minimum above maximum the value sits at maximum.
    m_value = qMin(m_maximum, qMax(m_minimum, onGrid(val)));
    // m_value is already stored; only the signals and the repaint are skipped when the clamped
    // value equals the one last shown.
    if (m_value == m_shownValue)
        return;
    m_shownValue = m_value;
    updateCaption();
    m_ui->bar->update();
}

void ZVKSlider::setValue(int val)
{
    setValue(double(val));
}

void ZVKSlider::setTitle(QString text)
{
    m_title = text;
    updateCaption();
}

void ZVKSlider::setPrecision(double precision)
{
    // Server forms set it: a step that is not finite, or so fine that the range leaves the doubles, would
    // poison the range for good.
    if (precision == 0 || !std::isfinite(precision))
        return;
    const double step = std::fabs(precision);
    // The bounds are moved onto the new grid: with step 10, a maximum of 255 gives 25.5, which
    // rounds up to 26, so 260.
    const double minimum = roundHalfUp(m_minimum / step) * step;
    const double maximum = roundHalfUp(m_maximum / step) * step;
    // A tiny step can push a bound past the double range; nothing is changed then.
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        return;
    m_precision = step;
    m_minimum = minimum;
    m_maximum = maximum;
    // Counts the decimals the caption needs: 0.25 gives 0.5 and then 0, so 2 decimals. The cap of
    // 8 ends the loop for fractions that never fall under the tolerance.
    double fraction = m_precision - std::floor(m_precision);
    m_decimals = 0;
    while (fraction > 0.000001 && m_decimals < 8) {
        fraction = fraction * 10 - std::floor(fraction * 10);
        ++m_decimals;
    }
    // Snaps the value onto the new grid and range; it signals only if the result differs from the
    // value last shown.
    setValue(m_value);
    const QString stepText = QString::number(m_precision, 'g', 6);
    m_ui->qt_pbDec->setText(QLatin1Char('-') + stepText);
    m_ui->qt_pbInc->setText(QLatin1Char('+') + stepText);
    m_ui->qt_pbMin->setText(QString::number(m_minimum, 'g', 6));
    m_ui->qt_pbMax->setText(QString::number(m_maximum, 'g', 6));
    m_ui->bar->update();
}

void ZVKSlider::setPrecision(int precision)
{
    setPrecision(double(precision));
}

void ZVKSlider::setMinimum(double min)
{
    // The bound is snapped with the current precision.
    const double minimum = onGrid(min);
    if (!std::isfinite(minimum))
        return;
    m_minimum = minimum;
    // A minimum raised above the value pulls the value up, with its signals.
    if (m_minimum > m_value)
        setValue(m_minimum);
    updateZeroButton();
    m_ui->qt_pbMin->setText(QString::number(m_minimum, 'g', 6));
    m_ui->bar->update();
}

void ZVKSlider::setMinimum(int min)
{
    setMinimum(double(min));
}

void ZVKSlider::setMaximum(double max)
{
    const double maximum = onGrid(max);
    if (!std::isfinite(maximum))
        return;
    m_maximum = maximum;
    if (m_value > m_maximum)
        setValue(m_maximum);
    updateZeroButton();
    m_ui->qt_pbMax->setText(QString::number(m_maximum, 'g', 6));
    m_ui->bar->update();
}

void ZVKSlider::setMaximum(int max)
{
    setMaximum(double(max));
}

void ZVKSlider::updateZeroButton()
{
    // Zero is offered only when the bounds have strictly opposite signs: -10 and 10 give -100, but
    // 0 and 10 give 0.
    m_zeroAllowed = m_minimum * m_maximum < 0;
    m_ui->qt_pbZero->setVisible(m_zeroAllowed && !m_readOnly);
}

// Step buttons show only on a writable slider that asks for them, whichever of the two was set last.
void ZVKSlider::updateStepButtons()
{
    const bool shown = m_showDecInc && !m_readOnly;
    m_ui->qt_pbDec->setVisible(shown);
    m_ui->qt_pbInc->setVisible(shown);
}

void ZVKSlider::setReadOnly(bool yes)
{
    m_readOnly = yes;
    updateStepButtons();
    // Uses the stored m_zeroAllowed without computing it again.
    m_ui->qt_pbZero->setVisible(m_zeroAllowed && !m_readOnly);
}

void ZVKSlider::setShowMinMax(bool yes)
{
    m_showMinMax = yes;
    m_ui->qt_pbMin->setVisible(yes);
    m_ui->qt_pbMax->setVisible(yes);
}

void ZVKSlider::setShowDecInc(bool yes)
{
    m_showDecInc = yes;
    updateStepButtons();
}

void ZVKSlider::setValueID(int set_id, double val)
{
    // Many sliders can listen to one source; each acts only on its own set id.
    if (set_id == m_setID)
        setValue(val);
}

void ZVKSlider::setValueID(int set_id, int val)
{
    if (set_id == m_setID)
        setValue(val);
}

void ZVKSlider::setMinimumID(int set_id, double min)
{
    if (set_id == m_setID)
        setMinimum(min);
}

void ZVKSlider::setMinimumID(int set_id, int min)
{
    if (set_id == m_setID)
        setMinimum(min);
}

void ZVKSlider::setMaximumID(int set_id, double max)
{
    if (set_id == m_setID)
        setMaximum(max);
}

void ZVKSlider::setMaximumID(int set_id, int max)
{
    if (set_id == m_setID)
        setMaximum(max);
}

void ZVKSlider::setReadOnlyID(int set_id, bool yes)
{
    if (set_id == m_setID)
        setReadOnly(yes);
}

void ZVKSlider::setShowMinMaxID(int set_id, bool yes)
{
    if (set_id == m_setID)
        setShowMinMax(yes);
}

void ZVKSlider::enableID(int set_id)
{
    if (set_id == m_setID)
        setEnabled(true);
}

void ZVKSlider::disableID(int set_id)
{
    if (set_id == m_setID)
        setEnabled(false);
}

void ZVKSlider::clickZero()
{
    setValue(0.0);
}

void ZVKSlider::clickMin()
{
    setValue(m_minimum);
}

void ZVKSlider::clickMax()
{
    setValue(m_maximum);
}

void ZVKSlider::clickInc()
{
    // setValue clamps the step, so a press at the maximum changes nothing and emits no signal.
    setValue(m_value + m_precision);
}

void ZVKSlider::clickDec()
{
    setValue(m_value - m_precision);
}

void ZVKSlider::setBarStyle(ZVKSlider::BarStyle s)
{
    m_barStyle = s;
    update();
}

void ZVKSlider::setTitleInsideBar(bool yes)
{
    m_titleInsideBar = yes;
    updateCaption();
}

void ZVKSlider::setTitleSize(double size_)
{
    m_titleSize = size_;
    update();
}

void ZVKSlider::on_qt_pbZero_clicked()
{
    clickZero();
}

void ZVKSlider::on_qt_pbDec_clicked()
{
    clickDec();
}

void ZVKSlider::on_qt_pbInc_clicked()
{
    clickInc();
}

void ZVKSlider::on_qt_pbMax_clicked()
{
    clickMax();
}

void ZVKSlider::on_qt_pbMin_clicked()
{
    clickMin();
}

bool ZVKSlider::event(QEvent* e)
{
    if (e->type() == QEvent::Polish || e->type() == QEvent::FontChange) {
        // The bar's minimum size and m_scale, which sets the corner radius in drawBar, follow the
        // font and the display scale.
        m_ui->bar->setMinimumSize(preferredIconSize(2.0, this));
        m_scale = appScale(this);
    }
    return QGroupBox::event(e);
}

bool ZVKSlider::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != m_ui->bar)
        return QGroupBox::eventFilter(watched, e);
    const int barWidth = m_ui->bar->width();
    if (barWidth < 1)
        return false;
    switch (e->type()) {
    // Returning false lets the bar's own paint run after drawBar's painter has ended.
    case QEvent::Paint: drawBar(); return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove: {
        if (!isEnabled())
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(e);
        // buttons() is empty on a plain hover, so only a press or a drag with a button held sets
        // the value.
        if (mouse->buttons() != Qt::NoButton && !m_readOnly) {
            const int x = int(roundHalfUp(mouse->localPos().x()));
            // The bar's first pixel is the minimum and its last the maximum, so both ends can be tapped.
            const int lastPixel = qMax(1, barWidth - 1);
            // Example: range 0 to 255 on a bar 101 pixels wide (last pixel 100); x 50 gives 0.5 *
            // 255 = 127.5, which snaps to 128. A drag past either end is clamped by setValue.
            setValue(m_minimum + double(float(x) / float(lastPixel)) * (m_maximum - m_minimum));
        }
        // The event is consumed even when read-only, so the bar itself never sees these presses
        // and moves.
        return true;
    }
    default: return false;
    }
}

void ZVKSlider::drawBar()
{
    const int w = m_ui->bar->width();
    const int h = m_ui->bar->height();
    if (w < 1 || h < 1)
        return;
    // A range beyond single precision (finite doubles far apart) has no position to draw at.
    const float range = float(m_maximum - m_minimum);
    if (std::fabs(range) < 0.000001f || !std::isfinite(range))
        return;
    // Fractions of the bar: for -50 to 50 with value 25, zero is 0.5 and at is 0.75.
    const float zero = float(-m_minimum) / range;
    const float at = float(m_value - m_minimum) / range;

    const QRectF minToValue(0, 0, at * w, h);
    const QRectF maxToValue(at * w, 0, (1 - at) * w, h);
    QRectF fill;
    bool spansZero = false;
    switch (m_barStyle) {
    case MinToValue: fill = minToValue; break;
    case MaxToValue: fill = maxToValue; break;
    // All-positive ranges fill from the left, all-negative from the right, and a range across zero
    // fills from the zero line. Example, width 200 and -50 to 50: value 25 fills 100 to 150, value
    // -25 fills 50 to 100.
    case From0:
        if (m_minimum >= 0 && m_maximum >= 0) {
            fill = minToValue;
        } else if (m_minimum <= 0 && m_maximum <= 0) {
            fill = maxToValue;
        } else {
            spansZero = true;
            const double zeroX = std::fabs(zero) * w;
            if (m_value >= 0)
                fill = QRectF(zeroX, 0, w * std::fabs(float(m_maximum) / range) * (m_value / m_maximum), h);
            else
                fill = QRectF(zeroX * (1 - m_value / m_minimum), 0, zeroX * (m_value / m_minimum), h);
        }
        break;
    }

    QPainter painter(m_ui->bar);
    painter.setRenderHint(QPainter::Antialiasing);
    const float radius = 5.0f * float(m_scale);
    // Disabled, the bar takes its colours from the palette's disabled group, as Qt's own widgets do.
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(group, QPalette::Highlight));
    painter.drawRoundedRect(fill, radius, radius);
    painter.setPen(palette().color(QPalette::Dark));
    painter.setBrush(Qt::NoBrush);
    if (spansZero) {
        // The zero line is drawn only when the range crosses zero.
        const int zeroLine = int(zero * w);
        painter.drawLine(zeroLine, 0, zeroLine, h);
    }
    painter.drawRoundedRect(QRectF(0, 0, w, h), radius, radius);

    if (!m_titleInsideBar)
        return;
    // titleSize comes with server forms: a caption larger than the bar, which costs as its glyphs grow, is
    // drawn as large as the bar.
    const double share = qBound(0.0, m_titleSize, 1.0);
    // Example: a 200 by 40 bar with share 0.5 gives a margin of 10, a 180 by 20 box and 20-pixel
    // text.
    const double margin = qMin(w, h) * (1 - share) / 2;
    const QRectF box(margin, margin, w - 2 * margin, h - 2 * margin);
    const double textHeight = h - 2 * margin;
    // Written negated so that NaN, for which every comparison is false, also returns.
    if (!(textHeight >= 1))
        return;
    QFont font = painter.font();
    font.setPixelSize(int(textHeight));
    painter.setFont(font);
    painter.setPen(palette().color(group, QPalette::Text));
    painter.drawText(box, Qt::AlignCenter, m_caption);
    // The part of the caption over the fill shows in the highlighted-text colour.
    const QRect fillPixels(
        QPoint(int(roundHalfUp(fill.x())), int(roundHalfUp(fill.y()))),
        QPoint(int(roundHalfUp(fill.x() + fill.width())) - 1, int(roundHalfUp(fill.y() + fill.height())) - 1));
    painter.setClipRect(fillPixels);
    painter.setPen(palette().color(group, QPalette::HighlightedText));
    painter.drawText(box, Qt::AlignCenter, m_caption);
}
