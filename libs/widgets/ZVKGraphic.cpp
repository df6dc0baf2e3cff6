#include "ZVKGraphic.h"

#include "DisplayScale.h"

#include <QPainter>
#include <QTimerEvent>

#include <cmath>
#include <functional>

namespace {

constexpr int spinnerInterval = 25;
constexpr int spinnerStep = 10;
// The spinner's centre lies this many icon sizes in from the drawing area's upper right corner.
constexpr double spinnerInset = 0.7;

// A see-through widget over part of the drawing area that paints in the drawing area's coordinates. It
// repaints on its own: the drawing area below shows its stored picture, and the plot is not drawn again.
class SpinnerLayer : public QWidget {
public:
    SpinnerLayer(QWidget* canvas, std::function<void(QPainter*)> paint) : QWidget(canvas), paint(std::move(paint))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.translate(-pos());
        paint(&p);
    }

private:
    std::function<void(QPainter*)> paint;
};

} // namespace

ZVKGraphic::ZVKGraphic(QWidget* parent) : Graphic(parent)
{
    setHistorySize(-1.0);
    setCurveStyle(Lines);
    if (isImmediateUpdate())
        update(false);
    setLineWidth(1.5);
    if (isImmediateUpdate())
        update(false);
    setBorderInputsVisible(false);
    setStatusVisible(false);
    setLegendVisible(true);
    setButtons(Buttons(0x2207));
    m_progressImage.load(QStringLiteral(":/icons/progress.png"));
    m_spinnerLayer = new SpinnerLayer(canvas(), [this](QPainter* p) { canvasPaint(p); });
    canvas()->installEventFilter(this);
}

QStringList ZVKGraphic::variables() const
{
    QStringList list;
    list.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        list << entry.first + QLatin1Char('=') + entry.second;
    return list;
}

void ZVKGraphic::setVariables(const QStringList& list)
{
    m_entries.clear();
    // Names past the base's curves would have no curve to be drawn in.
    const int count = qMin(int(list.size()), int(maxGraphics));
    setGraphicsCount(count, true);
    // The legend is rebuilt and the plot drawn once for all names, not once for each: either takes as long
    // as there are curves.
    const bool immediate = isImmediateUpdate();
    setImmediateUpdate(false);
    for (int i = 0; i < count; ++i) {
        const QString& item = list.at(i);
        QString name = item, title = item;
        const int equals = item.indexOf(QLatin1Char('='));
        if (equals >= 1) {
            name = item.left(equals).trimmed();
            title = item.mid(equals + 1).trimmed();
        }
        setGraphicName(title, i);
        m_entries.append(qMakePair(name, title));
    }
    setImmediateUpdate(immediate);
    updateLegend(true);
    if (immediate)
        update(false);
    placeSpinner();
}

QStringList ZVKGraphic::variableNames() const
{
    QStringList names;
    names.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        names << entry.first;
    return names;
}

QMap<QString, QString> ZVKGraphic::variablesMap() const
{
    QMap<QString, QString> map;
    for (const auto& entry : m_entries)
        map.insert(entry.first, entry.second);
    return map;
}

void ZVKGraphic::reset()
{
    clear();
    m_done.clear();
    m_complete = false;
    showProgress();
}

void ZVKGraphic::graphicDone(const QString& name)
{
    m_done.insert(name);
    m_complete = m_entries.size() == m_done.size();
}

void ZVKGraphic::showProgress()
{
    m_showing = true;
    if (m_spinnerTimer == 0)
        m_spinnerTimer = startTimer(spinnerInterval, Qt::CoarseTimer);
    placeSpinner();
}

void ZVKGraphic::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != m_spinnerTimer) {
        Graphic::timerEvent(e);
        return;
    }
    if (m_complete) {
        killTimer(m_spinnerTimer);
        m_spinnerTimer = 0;
    }
    m_angle = (m_angle + spinnerStep) % 360;
    // After the stop the layer goes, and the drawing area shows its picture there again.
    placeSpinner();
    m_spinnerLayer->update();
}

void ZVKGraphic::resizeEvent(QResizeEvent* e)
{
    Graphic::resizeEvent(e);
    const QSize icon = preferredIconSize(2.0, this);
    m_imageRect = QRectF(-icon.width() / 2.0, -icon.height() / 2.0, icon.width(), icon.height());
    placeSpinner();
}

bool ZVKGraphic::eventFilter(QObject* watched, QEvent* event)
{
    // The drawing area is laid out after the plot's own resize.
    if (watched == canvas() && event->type() == QEvent::Resize)
        placeSpinner();
    return Graphic::eventFilter(watched, event);
}

void ZVKGraphic::placeSpinner()
{
    const bool turning = m_showing && !m_complete && !m_progressImage.isNull() && !m_entries.isEmpty();
    if (!turning) {
        m_spinnerLayer->hide();
        return;
    }
    // The square that the turning picture sweeps, with a pixel to spare for smoothing.
    const double side = std::sqrt(2.0) * qMax(m_imageRect.width(), m_imageRect.height()) + 2;
    const QPointF centre(canvas()->width() - spinnerInset * m_imageRect.width(), spinnerInset * m_imageRect.height());
    m_spinnerLayer->setGeometry(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side).toAlignedRect());
    m_spinnerLayer->show();
}

void ZVKGraphic::canvasPaint(QPainter* painter)
{
    if (!m_showing || m_complete || !canvas() || m_progressImage.isNull() || m_entries.isEmpty())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(canvas()->width(), 0);
    painter->translate(-spinnerInset * m_imageRect.width(), spinnerInset * m_imageRect.height());
    painter->rotate(m_angle);
    painter->drawImage(m_imageRect, m_progressImage);
}
