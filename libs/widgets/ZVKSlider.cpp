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
    if (std::isnan(v))
        return 0;
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}

} // namespace

ZVKSlider::ZVKSlider(QWidget* parent)
    : QGroupBox(parent)
    , ui(new Ui_ZVKSlider)
{
    ui->setupUi(this);
    ui->bar->installEventFilter(this);
    ui->qt_pbZero->hide();
    updateCaption();
}

ZVKSlider::~ZVKSlider()
{
    delete ui;
}

int ZVKSlider::spacing() const
{
    return ui->horizontalLayout->spacing();
}

QSize ZVKSlider::minimumButtonSize() const
{
    return ui->qt_pbDec->minimumSize();
}

double ZVKSlider::onGrid(double v) const
{
    return roundHalfUp(v / step) * step;
}

void ZVKSlider::updateCaption()
{
    caption = format;
    caption.replace(QLatin1String("%v"), QString::number(current, 'f', decimals));
    if (captionInBar) {
        QGroupBox::setTitle(QString());
        update();
    } else {
        QGroupBox::setTitle(caption);
    }
    const int whole = truncated(current);
    emit valueChanged(current);
    emit valueChanged(whole);
    emit valueChangedID(emitId, current);
    emit valueChangedID(emitId, whole);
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
    emitId = id;
}

void ZVKSlider::setSetID(int id)
{
    filterId = id;
}

void ZVKSlider::setSpacing(int value)
{
    ui->horizontalLayout->setSpacing(value);
}

void ZVKSlider::setMinimumButtonSize(QSize sz)
{
    for (ZVKButton* button : {ui->qt_pbDec, ui->qt_pbInc, ui->qt_pbMax, ui->qt_pbMin, ui->qt_pbZero})
        button->setMinimumSize(sz);
}

void ZVKSlider::setValue(double val)
{
    // The lower bound first: with minimum above maximum the value sits at maximum.
    current = qMin(highest, qMax(lowest, onGrid(val)));
    if (current == shownValue)
        return;
    shownValue = current;
    updateCaption();
    ui->bar->update();
}

void ZVKSlider::setValue(int val)
{
    setValue(double(val));
}

void ZVKSlider::setTitle(QString text)
{
    format = text;
    updateCaption();
}

void ZVKSlider::setPrecision(double precision)
{
    if (precision == 0)
        return;
    step = std::fabs(precision);
    lowest = onGrid(lowest);
    highest = onGrid(highest);
    double fraction = step - std::floor(step);
    decimals = 0;
    while (fraction > 0.000001 && decimals < 8) {
        fraction = fraction * 10 - std::floor(fraction * 10);
        ++decimals;
    }
    setValue(current);
    const QString stepText = QString::number(step, 'g', 6);
    ui->qt_pbDec->setText(QLatin1Char('-') + stepText);
    ui->qt_pbInc->setText(QLatin1Char('+') + stepText);
    ui->qt_pbMin->setText(QString::number(lowest, 'g', 6));
    ui->qt_pbMax->setText(QString::number(highest, 'g', 6));
    ui->bar->update();
}

void ZVKSlider::setPrecision(int precision)
{
    setPrecision(double(precision));
}

void ZVKSlider::setMinimum(double min)
{
    lowest = onGrid(min);
    if (lowest > current)
        setValue(lowest);
    updateZeroButton();
    ui->qt_pbMin->setText(QString::number(lowest, 'g', 6));
    ui->bar->update();
}

void ZVKSlider::setMinimum(int min)
{
    setMinimum(double(min));
}

void ZVKSlider::setMaximum(double max)
{
    highest = onGrid(max);
    if (current > highest)
        setValue(highest);
    updateZeroButton();
    ui->qt_pbMax->setText(QString::number(highest, 'g', 6));
    ui->bar->update();
}

void ZVKSlider::setMaximum(int max)
{
    setMaximum(double(max));
}

void ZVKSlider::updateZeroButton()
{
    zeroAllowed = lowest * highest < 0;
    ui->qt_pbZero->setVisible(zeroAllowed && !readOnlyMode);
}

// Step buttons show only on a writable slider that asks for them, whichever of the two was set last.
void ZVKSlider::updateStepButtons()
{
    const bool shown = decIncShown && !readOnlyMode;
    ui->qt_pbDec->setVisible(shown);
    ui->qt_pbInc->setVisible(shown);
}

void ZVKSlider::setReadOnly(bool yes)
{
    readOnlyMode = yes;
    updateStepButtons();
    ui->qt_pbZero->setVisible(zeroAllowed && !readOnlyMode);
}

void ZVKSlider::setShowMinMax(bool yes)
{
    minMaxShown = yes;
    ui->qt_pbMin->setVisible(yes);
    ui->qt_pbMax->setVisible(yes);
}

void ZVKSlider::setShowDecInc(bool yes)
{
    decIncShown = yes;
    updateStepButtons();
}

void ZVKSlider::setValueID(int set_id, double val)
{
    if (set_id == filterId)
        setValue(val);
}

void ZVKSlider::setValueID(int set_id, int val)
{
    if (set_id == filterId)
        setValue(val);
}

void ZVKSlider::setMinimumID(int set_id, double min)
{
    if (set_id == filterId)
        setMinimum(min);
}

void ZVKSlider::setMinimumID(int set_id, int min)
{
    if (set_id == filterId)
        setMinimum(min);
}

void ZVKSlider::setMaximumID(int set_id, double max)
{
    if (set_id == filterId)
        setMaximum(max);
}

void ZVKSlider::setMaximumID(int set_id, int max)
{
    if (set_id == filterId)
        setMaximum(max);
}

void ZVKSlider::setReadOnlyID(int set_id, bool yes)
{
    if (set_id == filterId)
        setReadOnly(yes);
}

void ZVKSlider::setShowMinMaxID(int set_id, bool yes)
{
    if (set_id == filterId)
        setShowMinMax(yes);
}

void ZVKSlider::enableID(int set_id)
{
    if (set_id == filterId)
        setEnabled(true);
}

void ZVKSlider::disableID(int set_id)
{
    if (set_id == filterId)
        setEnabled(false);
}

void ZVKSlider::clickZero()
{
    setValue(0.0);
}

void ZVKSlider::clickMin()
{
    setValue(lowest);
}

void ZVKSlider::clickMax()
{
    setValue(highest);
}

void ZVKSlider::clickInc()
{
    setValue(current + step);
}

void ZVKSlider::clickDec()
{
    setValue(current - step);
}

void ZVKSlider::setBarStyle(ZVKSlider::BarStyle s)
{
    fillStyle = s;
    update();
}

void ZVKSlider::setTitleInsideBar(bool yes)
{
    captionInBar = yes;
    updateCaption();
}

void ZVKSlider::setTitleSize(double size_)
{
    captionShare = size_;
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
        ui->bar->setMinimumSize(preferredIconSize(2.0, this));
        scale = appScale(this);
    }
    return QGroupBox::event(e);
}

bool ZVKSlider::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != ui->bar)
        return QGroupBox::eventFilter(watched, e);
    const int barWidth = ui->bar->width();
    if (barWidth < 1)
        return false;
    switch (e->type()) {
    case QEvent::Paint:
        drawBar();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove: {
        if (!isEnabled())
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(e);
        if (mouse->buttons() != Qt::NoButton && !readOnlyMode) {
            const int x = int(roundHalfUp(mouse->localPos().x()));
            setValue(lowest + double(float(x) / float(barWidth)) * (highest - lowest));
        }
        return true;
    }
    default:
        return false;
    }
}

void ZVKSlider::drawBar()
{
    const int w = ui->bar->width();
    const int h = ui->bar->height();
    if (w < 1 || h < 1)
        return;
    const float range = float(highest - lowest);
    if (std::fabs(range) < 0.000001f)
        return;
    const float zero = float(-lowest) / range;
    const float at = float(current - lowest) / range;

    const QRectF minToValue(0, 0, at * w, h);
    const QRectF maxToValue(at * w, 0, (1 - at) * w, h);
    QRectF fill;
    bool spansZero = false;
    switch (fillStyle) {
    case MinToValue:
        fill = minToValue;
        break;
    case MaxToValue:
        fill = maxToValue;
        break;
    case From0:
        if (lowest >= 0 && highest >= 0) {
            fill = minToValue;
        } else if (lowest <= 0 && highest <= 0) {
            fill = maxToValue;
        } else {
            spansZero = true;
            const double zeroX = std::fabs(zero) * w;
            if (current >= 0)
                fill = QRectF(zeroX, 0, w * std::fabs(float(highest) / range) * (current / highest), h);
            else
                fill = QRectF(zeroX * (1 - current / lowest), 0, zeroX * (current / lowest), h);
        }
        break;
    }

    QPainter painter(ui->bar);
    painter.setRenderHint(QPainter::Antialiasing);
    const float radius = 5.0f * float(scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Active, QPalette::Highlight));
    painter.drawRoundedRect(fill, radius, radius);
    painter.setPen(palette().color(QPalette::Dark));
    painter.setBrush(Qt::NoBrush);
    if (spansZero) {
        const int zeroLine = int(zero * w);
        painter.drawLine(zeroLine, 0, zeroLine, h);
    }
    painter.drawRoundedRect(QRectF(0, 0, w, h), radius, radius);

    if (!captionInBar)
        return;
    const double margin = qMin(w, h) * (1 - captionShare) / 2;
    const QRectF box(margin, margin, w - 2 * margin, h - 2 * margin);
    const int pixelSize = int(h - 2 * margin);
    if (pixelSize < 1)
        return;
    QFont font = painter.font();
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::Active, QPalette::Text));
    painter.drawText(box, Qt::AlignCenter, caption);
    // The part of the caption over the fill shows in the highlighted-text colour.
    const QRect fillPixels(QPoint(int(roundHalfUp(fill.x())), int(roundHalfUp(fill.y()))),
                           QPoint(int(roundHalfUp(fill.x() + fill.width())) - 1,
                                  int(roundHalfUp(fill.y() + fill.height())) - 1));
    painter.setClipRect(fillPixels);
    painter.setPen(palette().color(QPalette::Active, QPalette::HighlightedText));
    painter.drawText(box, Qt::AlignCenter, caption);
}
