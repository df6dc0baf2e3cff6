#include "ZVKGraphic.h"

#include "DisplayScale.h"

#include <QPainter>
#include <QTimerEvent>

namespace {

constexpr int spinnerInterval = 25;
constexpr int spinnerStep = 10;
// The spinner's centre lies this many icon sizes in from the drawing area's upper right corner.
constexpr double spinnerInset = 0.7;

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
    connect(this, &Graphic::graphicPaintEvent, this, &ZVKGraphic::canvasPaint);
    m_progressImage.load(QStringLiteral(":/icons/progress.png"));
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
    setGraphicsCount(list.size(), true);
    for (int i = 0; i < list.size(); ++i) {
        const QString& item = list.at(i);
        QString name = item, title = item;
        const int equals = item.indexOf(QLatin1Char('='));
        if (equals >= 1) {
            name = item.left(equals).trimmed();
            title = item.mid(equals + 1).trimmed();
        }
        setGraphicName(title, i);
        updateLegend(true);
        if (isImmediateUpdate())
            update(false);
        m_entries.append(qMakePair(name, title));
    }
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
    // After the stop this last redraw takes the spinner away.
    update(false);
}

void ZVKGraphic::resizeEvent(QResizeEvent* e)
{
    Graphic::resizeEvent(e);
    const QSize icon = preferredIconSize(2.0, this);
    m_imageRect = QRectF(-icon.width() / 2.0, -icon.height() / 2.0, icon.width(), icon.height());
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
