#include "Graphic.h"
#include "ui_Graphic.h"

#include "DisplayScale.h"

#include <QEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include <qwt_legend.h>
#include <qwt_painter.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_magnifier.h>
#include <qwt_plot_panner.h>
#include <qwt_series_data.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

// The points of one curve. Trimming advances the first index and compacts now and then, so a long history
// is not moved on every point; the bounding rectangle grows with appended points and is recomputed only
// after trimming. The largest x appended since the last clear is kept apart, so that history trimming
// never has to recompute the rectangle.
class GraphicSeries : public QwtSeriesData<QPointF> {
public:
    size_t size() const override { return size_t(points.size() - first); }
    QPointF sample(size_t i) const override { return points.at(first + int(i)); }

    QRectF boundingRect() const override
    {
        if (d_boundingRect.width() < 0.0)
            d_boundingRect = qwtBoundingRect(*this);
        return d_boundingRect;
    }

    bool isEmpty() const { return first == points.size(); }
    QVector<QPointF> data() const { return points.mid(first); }

    void append(const QPointF& p)
    {
        if (!isEmpty() && p.x() < points.constLast().x())
            sorted = false;
        largestAppendedX = isEmpty() ? p.x() : std::max(largestAppendedX, p.x());
        if (isEmpty()) {
            d_boundingRect = QRectF(p, QSizeF(0.0, 0.0));
        } else if (d_boundingRect.width() >= 0.0) {
            d_boundingRect.setLeft(std::min(d_boundingRect.left(), p.x()));
            d_boundingRect.setRight(std::max(d_boundingRect.right(), p.x()));
            d_boundingRect.setTop(std::min(d_boundingRect.top(), p.y()));
            d_boundingRect.setBottom(std::max(d_boundingRect.bottom(), p.y()));
        }
        points.append(p);
    }

    // The largest x appended since the last clear, trimmed or not: a late point with a smaller x does not
    // pull the history back. Meaningless while empty.
    double largestX() const { return largestAppendedX; }

    // Drops the oldest points while their x lies below the limit.
    void trimBefore(double limit)
    {
        int drop = 0;
        while (first + drop < points.size() && points.at(first + drop).x() < limit)
            ++drop;
        dropOldest(drop);
    }

    // Past the cap, drops the oldest points down to it. They go in runs of an eighth of the cap, so that the
    // bounding rectangle is recomputed once a run, not on every point.
    void cap(int count)
    {
        if (int(size()) > count + count / 8)
            dropOldest(int(size()) - count);
    }

    void clear()
    {
        points.clear();
        first = 0;
        sorted = true;
        d_boundingRect = QRectF(0.0, 0.0, -1.0, -1.0);
    }

    // Extent in y of the points whose x lies in [x0, x1]; false when there is none.
    bool yRange(double x0, double x1, double* y0, double* y1) const
    {
        auto begin = points.cbegin() + first;
        auto end = points.cend();
        if (sorted)
            begin = std::lower_bound(begin, end, x0, [](const QPointF& p, double x) { return p.x() < x; });
        bool found = false;
        for (auto it = begin; it != end; ++it) {
            if (it->x() > x1) {
                if (sorted)
                    break;
                continue;
            }
            if (it->x() < x0)
                continue;
            *y0 = found ? std::min(*y0, it->y()) : it->y();
            *y1 = found ? std::max(*y1, it->y()) : it->y();
            found = true;
        }
        return found;
    }

private:
    void dropOldest(int count)
    {
        if (count <= 0)
            return;
        first += count;
        d_boundingRect = QRectF(0.0, 0.0, -1.0, -1.0);
        if (first >= points.size()) {
            clear();
        } else if (first > 1024 && first > points.size() / 2) {
            points.remove(0, first);
            first = 0;
        }
    }

    QVector<QPointF> points;
    int first = 0;
    bool sorted = true;
    double largestAppendedX = 0.0;
};

namespace {

const QColor curveColors[] = {QColor(31, 119, 180),  QColor(214, 39, 40), QColor(44, 160, 44),   QColor(255, 127, 14),
                              QColor(148, 103, 189), QColor(140, 86, 75), QColor(227, 119, 194), QColor(23, 190, 207)};

// Drawn above every curve: hands the canvas painter to the graph's listeners.
class PaintHookItem : public QwtPlotItem {
public:
    explicit PaintHookItem(Graphic* graphic) : graphic(graphic)
    {
        setZ(1e9);
        setItemAttribute(QwtPlotItem::Legend, false);
        setItemAttribute(QwtPlotItem::AutoScale, false);
    }
    int rtti() const override { return QwtPlotItem::Rtti_PlotUserItem; }
    void draw(QPainter* painter, const QwtScaleMap&, const QwtScaleMap&, const QRectF&) const override
    {
        painter->save();
        emit graphic->graphicPaintEvent(painter);
        painter->restore();
    }

private:
    Graphic* graphic;
};

// Qwt rounds points to whole logical pixels, which draws steps on screens of two device pixels or more per
// logical one; the curves are antialiased and keep their fractions instead.
class GraphicCurve : public QwtPlotCurve {
public:
    using QwtPlotCurve::QwtPlotCurve;

protected:
    void drawCurve(QPainter* painter, int style, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                   const QRectF& canvasRect, int from, int to) const override
    {
        const bool rounding = QwtPainter::roundingAlignment();
        QwtPainter::setRoundingAlignment(false);
        QwtPlotCurve::drawCurve(painter, style, xMap, yMap, canvasRect, from, to);
        QwtPainter::setRoundingAlignment(rounding);
    }
};

// Wheel and right-drag zoom that tells the graph the operator chose the view.
class GraphicMagnifier : public QwtPlotMagnifier {
public:
    GraphicMagnifier(QWidget* canvas, std::function<void()> zoomed) : QwtPlotMagnifier(canvas), zoomed(zoomed) {}

protected:
    void rescale(double factor) override
    {
        QwtPlotMagnifier::rescale(factor);
        zoomed();
    }

private:
    std::function<void()> zoomed;
};

// Lays the operator's buttons out in rows, left to right, a button going to the next row where it does not
// fit: a narrow graph gets a taller bar rather than buttons too small for their texts. Hidden buttons take
// no room.
class ButtonRows : public QLayout {
public:
    explicit ButtonRows(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~ButtonRows() override
    {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* item) override { items.append(item); }
    int count() const override { return items.size(); }
    QLayoutItem* itemAt(int index) const override { return items.value(index); }
    QLayoutItem* takeAt(int index) override
    {
        return index >= 0 && index < items.size() ? items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    // All in one row.
    QSize sizeHint() const override
    {
        QSize row;
        for (const QLayoutItem* item : items) {
            if (item->isEmpty())
                continue;
            const QSize s = item->sizeHint();
            row = QSize(row.width() + (row.width() ? gap() : 0) + s.width(), qMax(row.height(), s.height()));
        }
        return row;
    }
    // One button to a row: as wide as the widest.
    QSize minimumSize() const override
    {
        QSize widest;
        for (const QLayoutItem* item : items) {
            if (!item->isEmpty())
                widest = widest.expandedTo(item->sizeHint());
        }
        return widest;
    }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    int gap() const { return qMax(0, spacing()); }

    // Places the buttons in rect, or only measures; returns the height the rows take.
    int arrange(const QRect& rect, bool place) const
    {
        int x = rect.x(), y = rect.y(), rowHeight = 0;
        for (QLayoutItem* item : items) {
            if (item->isEmpty())
                continue;
            const QSize s = item->sizeHint();
            if (x > rect.x() && x + s.width() > rect.x() + rect.width()) {
                x = rect.x();
                y += rowHeight + gap();
                rowHeight = 0;
            }
            if (place)
                item->setGeometry(QRect(QPoint(x, y), s));
            x += s.width() + gap();
            rowHeight = qMax(rowHeight, s.height());
        }
        return y + rowHeight - rect.y();
    }

    QList<QLayoutItem*> items;
};

// The widest range an axis is given: Qwt divides ranges up to about 1.4e308 into ticks, and fails on some
// wider ones, which would leave the axis without a scale.
constexpr double widestRange = 1e308;

// Makes [low, high] a range an axis can show: not empty, finite, at most widestRange wide. A wider one, which
// only values beyond +-5e307 give, is narrowed about its middle; the points outside stay and can be panned to.
void makeShowable(double* low, double* high)
{
    if (!(*high > *low)) {
        const double pad = std::max(0.5, std::abs(*low) * 1e-6);
        *low -= pad;
        *high += pad;
    }
    const double most = std::numeric_limits<double>::max();
    *low = *low >= -most ? *low : -most;
    *high = *high <= most ? *high : most;
    if (*high / 2 - *low / 2 > widestRange / 2) {
        const double middle = *low / 2 + *high / 2;
        *low = middle - widestRange / 2;
        *high = middle + widestRange / 2;
    }
}

} // namespace

Graphic::Graphic(QWidget* parent) : QFrame(parent), ui(new Ui::Graphic), grid(new QwtPlotGrid)
{
    ui->setupUi(this);
    ui->plot->setCanvasBackground(Qt::white);
    grid->setPen(QColor(200, 200, 200), 0.0, Qt::DotLine);
    grid->attach(ui->plot);
    (new PaintHookItem(this))->attach(ui->plot);
    ui->plot->setAutoDelete(true);

    auto* panner = new QwtPlotPanner(ui->plot->canvas());
    connect(panner, &QwtPlotPanner::panned, this, &Graphic::viewMovedByOperator);
    new GraphicMagnifier(ui->plot->canvas(), [this] { viewMovedByOperator(); });
    ui->plot->canvas()->setMouseTracking(true);
    ui->plot->canvas()->installEventFilter(this);

    auto* rows = new ButtonRows(ui->buttonBar);
    for (QToolButton* b : operatorButtons())
        rows->addWidget(b);
    for (QDoubleSpinBox* s : {ui->spinXMin, ui->spinXMax, ui->spinYMin, ui->spinYMax}) {
        s->setRange(-1e15, 1e15);
        s->setDecimals(3);
        connect(s, &QDoubleSpinBox::editingFinished, this, &Graphic::boundsEdited);
    }
    sizeForTouch();

    connect(ui->buttonAutofit, &QToolButton::clicked, this, &Graphic::autofit);
    connect(ui->buttonClear, &QToolButton::clicked, this, [this] {
        clear();
        update(true);
    });
    connect(ui->buttonPause, &QToolButton::toggled, this, &Graphic::setPaused);
    connect(ui->buttonGrid, &QToolButton::toggled, this, [this](bool on) {
        grid->setVisible(on);
        update(true);
    });
    connect(ui->buttonLegend, &QToolButton::toggled, this, &Graphic::setLegendVisible);

    setButtons(m_buttons);
    applyRect(findGraphicsRect());
    showBoundsInInputs();
    refreshStatus();
}

Graphic::~Graphic() = default;

QList<QToolButton*> Graphic::operatorButtons() const
{
    return {ui->buttonAutofit, ui->buttonClear, ui->buttonPause, ui->buttonGrid, ui->buttonLegend};
}

void Graphic::sizeForTouch()
{
    // At least the 36 pixels a finger hits reliably, at the display's scale, and two text lines high; a
    // button as wide as its text, and never narrower than it is high.
    const int touch = qMax(qRound(36 * appScale(this)), 2 * fontHeight(this));
    for (QToolButton* b : operatorButtons()) {
        b->setMinimumSize(0, 0);
        b->setMinimumSize(qMax(touch, b->sizeHint().width()), touch);
    }
    for (QDoubleSpinBox* s : {ui->spinXMin, ui->spinXMax, ui->spinYMin, ui->spinYMax}) {
        s->setMinimumHeight(touch);
        // The range would make each field as wide as its longest number; the row shares the graph's width.
        s->setMinimumWidth(3 * touch);
    }
}

void Graphic::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // A form's font changes the texts' sizes.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        sizeForTouch();
}

void Graphic::setGraphicsCount(int count, bool update)
{
    count = qBound(0, count, maxGraphics);
    while (curves.size() > count)
        delete curves.takeLast().curve;
    while (curves.size() < count) {
        const int index = curves.size();
        auto* curve = new GraphicCurve(QStringLiteral("y%1").arg(index + 1));
        auto* series = new GraphicSeries;
        curve->setData(series);
        curve->setPaintAttribute(QwtPlotCurve::ClipPolygons, true);
        curve->setPaintAttribute(QwtPlotCurve::FilterPoints, true);
        curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
        curve->setPen(curveColors[index % int(std::size(curveColors))], m_lineWidth);
        curve->attach(ui->plot);
        curves.append({curve, series});
    }
    if (update && m_immediateUpdate) {
        findGraphicsRect();
        this->update(false);
    }
}

QString Graphic::graphicName(int index) const
{
    return index >= 0 && index < curves.size() ? curves.at(index).curve->title().text() : QString();
}

void Graphic::setGraphicName(const QString& name, int index)
{
    if (index < 0 || index >= curves.size())
        return;
    curves.at(index).curve->setTitle(name);
    if (m_immediateUpdate)
        update(false);
}

QColor Graphic::graphicColor(int index) const
{
    return index >= 0 && index < curves.size() ? curves.at(index).curve->pen().color() : QColor();
}

QVector<QPointF> Graphic::graphicData(int index) const
{
    return index >= 0 && index < curves.size() ? curves.at(index).series->data() : QVector<QPointF>();
}

void Graphic::setHistorySize(double size)
{
    m_historySize = size;
    if (size > 0.0) {
        for (const Curve& c : qAsConst(curves)) {
            if (!c.series->isEmpty())
                c.series->trimBefore(c.series->largestX() - size);
        }
    }
    redrawIfImmediate();
}

void Graphic::setMaxVisibleTime(double time)
{
    m_maxVisibleTime = time;
    redrawIfImmediate();
}

void Graphic::setLegendVisible(bool visible)
{
    m_legendVisible = visible;
    ui->plot->insertLegend(visible ? new QwtLegend : nullptr, QwtPlot::BottomLegend);
    const QSignalBlocker blocker(ui->buttonLegend);
    ui->buttonLegend->setChecked(visible);
    if (m_immediateUpdate)
        update(false);
}

void Graphic::setStatusVisible(bool visible)
{
    m_statusVisible = visible;
    ui->status->setVisible(visible);
    refreshStatus();
}

void Graphic::setBorderInputsVisible(bool visible)
{
    m_borderInputsVisible = visible;
    ui->borderInputs->setVisible(visible);
}

void Graphic::setButtons(Buttons buttons)
{
    m_buttons = buttons;
    ui->buttonAutofit->setVisible(buttons & Autofit);
    ui->buttonClear->setVisible(buttons & Clear);
    ui->buttonPause->setVisible(buttons & Pause);
    ui->buttonGrid->setVisible(buttons & Grid);
    ui->buttonLegend->setVisible(buttons & Legend);
    ui->buttonBar->setVisible(buttons & AllButtons);
}

void Graphic::setPaused(bool paused)
{
    m_paused = paused;
    {
        const QSignalBlocker blocker(ui->buttonPause);
        ui->buttonPause->setChecked(paused);
    }
    if (paused) {
        refreshStatus();
    } else {
        findGraphicsRect();
        update(true);
    }
}

QRectF Graphic::visualRect() const
{
    return shownRect;
}

void Graphic::setVisualRect(const QRectF& rect)
{
    m_autofit = false;
    applyRect(rect.normalized());
    if (m_immediateUpdate)
        update(true);
}

QWidget* Graphic::canvas() const
{
    return ui->plot->canvas();
}

QwtPlot* Graphic::plot() const
{
    return ui->plot;
}

QSize Graphic::sizeHint() const
{
    return QSize(400, 300);
}

void Graphic::addPoint(const QPointF& point, int graphic, bool redraw)
{
    if (graphic < 0 || graphic >= curves.size() || !std::isfinite(point.x()) || !std::isfinite(point.y()))
        return;
    GraphicSeries* series = curves.at(graphic).series;
    series->append(point);
    if (m_historySize > 0.0)
        series->trimBefore(series->largestX() - m_historySize);
    series->cap(maxPointsPerCurve);
    if (redraw) {
        findGraphicsRect();
        update(false);
    }
}

void Graphic::clear()
{
    for (const Curve& c : qAsConst(curves))
        c.series->clear();
    redrawIfImmediate();
}

QRectF Graphic::findGraphicsRect(double startX, double endX, double startY, double endY)
{
    bool any = false;
    QRectF all;
    for (const Curve& c : qAsConst(curves)) {
        if (c.series->isEmpty())
            continue;
        const QRectF r = c.series->boundingRect();
        all = any ? QRectF(QPointF(std::min(all.left(), r.left()), std::min(all.top(), r.top())),
                           QPointF(std::max(all.right(), r.right()), std::max(all.bottom(), r.bottom())))
                  : r;
        any = true;
    }

    double x0, x1, y0, y1;
    bool wholeX = false;
    if (startX != endX) {
        x0 = std::min(startX, endX);
        x1 = std::max(startX, endX);
    } else if (!any) {
        x0 = 0.0;
        x1 = m_maxVisibleTime > 0.0 ? m_maxVisibleTime : 1.0;
    } else if (m_maxVisibleTime > 0.0 && all.width() > m_maxVisibleTime) {
        x1 = all.right();
        x0 = x1 - m_maxVisibleTime;
    } else {
        x0 = all.left();
        x1 = all.right();
        wholeX = true;
    }
    makeShowable(&x0, &x1);

    if (startY != endY) {
        y0 = std::min(startY, endY);
        y1 = std::max(startY, endY);
    } else {
        y0 = 0.0;
        y1 = 1.0;
        if (any && wholeX) {
            y0 = all.top();
            y1 = all.bottom();
        } else if (any) {
            bool found = false;
            for (const Curve& c : qAsConst(curves)) {
                double low, high;
                if (!c.series->yRange(x0, x1, &low, &high))
                    continue;
                y0 = found ? std::min(y0, low) : low;
                y1 = found ? std::max(y1, high) : high;
                found = true;
            }
        }
        // A little air above and below the points; taken from each end, as their difference may overflow.
        if (any) {
            const double margin = y1 * 0.05 - y0 * 0.05;
            y0 -= margin;
            y1 += margin;
        }
    }
    makeShowable(&y0, &y1);

    const QRectF rect(QPointF(x0, y0), QPointF(x1, y1));
    if (m_autofit && !m_paused)
        applyRect(rect);
    return rect;
}

void Graphic::update(bool force)
{
    if (m_paused && !force)
        return;
    const QwtPlotCurve::CurveStyle style = m_curveStyle == Dots ? QwtPlotCurve::Dots
        : m_curveStyle == Steps                                 ? QwtPlotCurve::Steps
                                                                : QwtPlotCurve::Lines;
    for (const Curve& c : qAsConst(curves)) {
        c.curve->setStyle(style);
        if (c.curve->pen().widthF() != m_lineWidth)
            c.curve->setPen(c.curve->pen().color(), m_lineWidth);
    }
    ui->plot->replot();
    showBoundsInInputs();
    refreshStatus();
}

void Graphic::updateLegend(bool redraw)
{
    ui->plot->updateLegend();
    if (redraw)
        update(false);
}

void Graphic::autofit()
{
    m_autofit = true;
    findGraphicsRect();
    update(true);
}

bool Graphic::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->plot->canvas()) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->pos();
            cursorText = tr("x: %1   y: %2")
                             .arg(ui->plot->invTransform(QwtPlot::xBottom, pos.x()), 0, 'g', 6)
                             .arg(ui->plot->invTransform(QwtPlot::yLeft, pos.y()), 0, 'g', 6);
            refreshStatus();
        } else if (event->type() == QEvent::Leave) {
            cursorText.clear();
            refreshStatus();
        }
    }
    return QFrame::eventFilter(watched, event);
}

void Graphic::applyRect(const QRectF& rect)
{
    ui->plot->setAxisScale(QwtPlot::xBottom, rect.left(), rect.right());
    ui->plot->setAxisScale(QwtPlot::yLeft, rect.top(), rect.bottom());
    // Qwt divides the scales only when it draws, and dividing them earlier would lay the plot out (and
    // repaint it) at once; so the rectangle is kept here until then.
    shownRect = rect;
}

void Graphic::showBoundsInInputs()
{
    if (!m_borderInputsVisible)
        return;
    const QRectF r = visualRect();
    const double values[] = {r.left(), r.right(), r.top(), r.bottom()};
    QDoubleSpinBox* spins[] = {ui->spinXMin, ui->spinXMax, ui->spinYMin, ui->spinYMax};
    for (int i = 0; i < 4; ++i) {
        const QSignalBlocker blocker(spins[i]);
        spins[i]->setValue(values[i]);
    }
}

void Graphic::boundsEdited()
{
    const QRectF edited(QPointF(ui->spinXMin->value(), ui->spinYMin->value()),
                        QPointF(ui->spinXMax->value(), ui->spinYMax->value()));
    const QRectF shown = visualRect();
    // Focus leaving an untouched field, or an edge past its opposite, changes nothing.
    if (edited.width() <= 0.0 || edited.height() <= 0.0) {
        showBoundsInInputs();
        return;
    }
    if (qFuzzyCompare(edited.left(), shown.left()) && qFuzzyCompare(edited.right(), shown.right())
        && qFuzzyCompare(edited.top(), shown.top()) && qFuzzyCompare(edited.bottom(), shown.bottom()))
        return;
    setVisualRect(edited);
}

void Graphic::viewMovedByOperator()
{
    m_autofit = false;
    const QwtInterval x = ui->plot->axisInterval(QwtPlot::xBottom);
    const QwtInterval y = ui->plot->axisInterval(QwtPlot::yLeft);
    shownRect = QRectF(x.minValue(), y.minValue(), x.width(), y.width());
    showBoundsInInputs();
}

void Graphic::refreshStatus()
{
    if (!m_statusVisible)
        return;
    qint64 total = 0;
    for (const Curve& c : qAsConst(curves))
        total += qint64(c.series->size());
    QString text = cursorText.isEmpty() ? tr("%1 points").arg(total) : cursorText;
    if (m_paused)
        text += tr("  (paused)");
    ui->status->setText(text);
}

void Graphic::redrawIfImmediate()
{
    if (!m_immediateUpdate)
        return;
    findGraphicsRect();
    update(false);
}
