#include "ZVKClock.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPair>
#include <QVector>

#include <cmath>

namespace {

const double fullTurn = 2 * M_PI;

} // namespace

// One dial: rings of numbers, outer ring first, and two hands. Its own hand is opaque, the other one
// faint. A dial picks by distance (ring) and angle (number); the minutes dial by angle alone.
class ZVKClock::_NumericCircle : public QWidget {
public:
    // Angle in radians from the top, clockwise, and the number's text.
    using Item = QPair<float, QString>;

    explicit _NumericCircle(ZVKClock* owner) : clock(owner) {}

    Arrow& minuteHand() { return hands[isHoursDial() ? 0 : 1]; }
    Arrow& hourHand() { return hands[isHoursDial() ? 1 : 0]; }
    bool isHoursDial() const { return rings.size() > 1; }

    QSize sizeHint() const override { return QSize(128, 128); }
    QSize minimumSizeHint() const override { return QSize(32, 32); }

    QVector<QVector<Item>> rings;
    // Radial thickness of each ring as last painted; input waits for the first paint.
    QVector<float> bandWidths;
    QVector<Arrow> hands;
    QString current;
    // The minute under the finger at the press: the pick snaps to five minutes until the finger leaves it.
    int pressedMinute = -1;
    bool readOnly = false;
    ZVKClock* clock;

protected:
    // Double clicks arrive here too, and pick the exact minute.
    void mousePressEvent(QMouseEvent* e) override { mouseMoveEvent(e); }
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void select(const QString& text);
    void pickMinute(QEvent::Type type, float phi);
    void pickNumber(double distance, double phi);
};

void ZVKClock::_NumericCircle::select(const QString& text)
{
    if (text == current)
        return;
    current = text;
    QMetaObject::invokeMethod(clock, "numSelected", Qt::DirectConnection);
}

void ZVKClock::_NumericCircle::mouseMoveEvent(QMouseEvent* e)
{
    if (bandWidths.size() != rings.size() || readOnly)
        return;
    const QPoint pos = e->pos();
    const double dx = pos.x() - width() / 2.0;
    const double dy = pos.y() - height() / 2.0;
    const double phi = std::atan2(-dx, dy) + M_PI;
    if (rings.size() == 1)
        pickMinute(e->type(), float(phi));
    else
        pickNumber(std::sqrt(dx * dx + dy * dy), phi);
}

void ZVKClock::_NumericCircle::pickMinute(QEvent::Type type, float phi)
{
    int m = qRound(phi / float(fullTurn) * 60);
    const auto toFive = [](int minute) { return qRound(minute / 5.0) * 5; };
    if (type == QEvent::MouseButtonPress) {
        pressedMinute = m;
        m = toFive(m);
    } else if (type == QEvent::MouseMove) {
        if (m == pressedMinute)
            m = toFive(m);
        else
            pressedMinute = -1;
    }
    select(QString::number(m % 60));
}

void ZVKClock::_NumericCircle::pickNumber(double distance, double phi)
{
    // Measured without the pen width that the painting takes off the radius.
    double r = qMin(width(), height()) / 2.0 / 1.1;
    for (int i = 0; i < rings.size(); ++i) {
        const double next = r - bandWidths.at(i);
        if (distance < next || distance > r) {
            r = next;
            continue;
        }
        // Each number owns the angles within half a step of its own; on a tie the earlier one wins.
        const QVector<Item>& ring = rings.at(i);
        const double step = fullTurn / ring.size();
        const double alpha = phi + step / 2;
        for (const Item& item : ring) {
            const double b = item.first;
            if ((b <= alpha && alpha <= b + step)
                || (b + step > fullTurn && b <= alpha + fullTurn && alpha + fullTurn <= b + step)) {
                select(item.second);
                return;
            }
        }
        return;
    }
}

void ZVKClock::_NumericCircle::paintEvent(QPaintEvent*)
{
    const float s = qMin(width(), height());
    const float k = qMax(s / 2 / 80, 1.0f);
    const float radius = s / 2 - k;
    QPainter p(this);
    p.translate(width() / 2.0, height() / 2.0);
    bandWidths.clear();
    p.setRenderHint(QPainter::Antialiasing);
    // Disabled, the dial takes its colours from the palette's disabled group, as Qt's own widgets do.
    const bool enabled = isEnabled();
    const QColor ink = enabled ? QColor(Qt::black) : palette().color(QPalette::Disabled, QPalette::WindowText);
    const QColor selection = enabled ? QColor(128, 128, 255) : palette().color(QPalette::Disabled, QPalette::Highlight);
    const QColor selectionInk = enabled ? ink : palette().color(QPalette::Disabled, QPalette::HighlightedText);

    p.setPen(QPen(ink, k, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), radius - 1, radius - 1);

    // The application's default font, whatever font the form gave the widget.
    QFont font;
    font.setPixelSize(qMax(1, int(radius / 5.7f)));
    p.setFont(font);
    const float ringRadius = radius / 1.1f;
    float acc = 0;
    const int currentNumber = current.toInt();
    for (const QVector<Item>& ring : qAsConst(rings)) {
        float w = 0;
        for (const Item& item : ring) {
            const QRect box = p.fontMetrics().boundingRect(item.second);
            w = qMax(w, float(qMax(box.width(), box.height())));
        }
        p.setOpacity(0.5);
        p.setPen(QPen(ink, k / 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        const float circle = ringRadius - acc + 0.2f * w;
        p.drawEllipse(QPointF(0, 0), circle, circle);
        p.setOpacity(1);

        const float half = w / 2 + 1;
        const float rt = ringRadius - half - acc;
        for (const Item& item : ring) {
            const float x = rt * std::sin(item.first);
            const float y = -rt * std::cos(item.first);
            const bool selected = item.second.toInt() == currentNumber;
            font.setWeight(selected ? QFont::Bold : QFont::Normal);
            if (selected) {
                p.save();
                p.setPen(Qt::NoPen);
                p.setBrush(selection);
                p.setOpacity(0.5);
                p.drawEllipse(QPointF(x, y), ringRadius / 7, ringRadius / 7);
                p.restore();
            }
            p.setFont(font);
            p.setPen(selected ? selectionInk : ink);
            p.drawText(QRectF(x + 1 - half, y + 1 - half, w, w), Qt::AlignCenter, item.second);
        }
        acc += 1.4f * w;
        bandWidths.append(1.4f * w);
    }

    QPen handPen(ink, rings.isEmpty() ? k : k / 2, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin);
    for (const Arrow& hand : qAsConst(hands)) {
        handPen.setWidthF(ringRadius * hand.width);
        p.setPen(handPen);
        p.setOpacity(hand.opacity);
        const float g = hand.currentAngle;
        p.drawLine(QPointF(0, 0),
                   QPointF(ringRadius * std::sin(g) * hand.length, -ringRadius * std::cos(g) * hand.length));
    }
}

ZVKClock::ZVKClock(QWidget* parent) : QWidget(parent)
{
    init();
}

void ZVKClock::init()
{
    auto* layout = new QHBoxLayout(this);
    hoursDial = new _NumericCircle(this);
    minutesDial = new _NumericCircle(this);
    layout->addWidget(hoursDial);
    layout->addWidget(minutesDial);

    // Item k of n sits at k / n of a turn; the top number comes last in its ring.
    const auto angle = [](int k, int n) { return float(double(k) / n * fullTurn); };
    QVector<_NumericCircle::Item> outer, inner, minutes;
    for (int i = 1; i <= 12; ++i) {
        outer.append({angle(i, 12), QStringLiteral("%1").arg((i + 12) % 24, 2, 10, QLatin1Char('0'))});
        inner.append({angle(i, 12), QString::number(i)});
    }
    for (int m = 5; m <= 60; m += 5)
        minutes.append({angle(m, 60), QString::number(m % 60)});
    hoursDial->rings = {outer, inner};
    minutesDial->rings = {minutes};

    // Each dial's own hand is opaque, the other one faint.
    hoursDial->hands = {{0.03f, 0.35f, 0.66f, 0, 0}, {0.075f, 0.275f, 1.0f, 0, 0}};
    minutesDial->hands = {{0.075f, 0.275f, 0.66f, 0, 0}, {0.03f, 0.35f, 1.0f, 0, 0}};

    minuteAnimation.setTargetObject(this);
    minuteAnimation.setPropertyName("h__anim0");
    hourAnimation.setTargetObject(this);
    hourAnimation.setPropertyName("h__anim1");
    for (QPropertyAnimation* animation : {&minuteAnimation, &hourAnimation}) {
        animation->setDuration(200);
        animation->setEasingCurve(QEasingCurve::OutQuad);
    }
}

bool ZVKClock::isReadOnly() const
{
    return hoursDial->readOnly;
}

QTime ZVKClock::time() const
{
    return QTime(hoursDial->current.toInt(), minutesDial->current.toInt(), 0, 0);
}

float ZVKClock::minuteHandAngle() const
{
    return hoursDial->minuteHand().currentAngle;
}

float ZVKClock::hourHandAngle() const
{
    return hoursDial->hourHand().currentAngle;
}

void ZVKClock::animate()
{
    minuteAnimation.stop();
    minuteAnimation.setStartValue(hoursDial->minuteHand().currentAngle);
    minuteAnimation.setEndValue(hoursDial->minuteHand().targetAngle);
    minuteAnimation.start();
    hourAnimation.stop();
    hourAnimation.setStartValue(hoursDial->hourHand().currentAngle);
    hourAnimation.setEndValue(hoursDial->hourHand().targetAngle);
    hourAnimation.start();
}

int ZVKClock::heightForWidth(int) const
{
    return width();
}

bool ZVKClock::hasHeightForWidth() const
{
    return true;
}

void ZVKClock::s_anim0(float v)
{
    hoursDial->minuteHand().currentAngle = v;
    minutesDial->minuteHand().currentAngle = v;
    hoursDial->update();
    minutesDial->update();
}

void ZVKClock::s_anim1(float v)
{
    hoursDial->hourHand().currentAngle = v;
    minutesDial->hourHand().currentAngle = v;
    hoursDial->update();
    minutesDial->update();
}

void ZVKClock::numSelected()
{
    // The hour hand does not advance with the minutes; a negative hour keeps its sign.
    const int h = hoursDial->current.toInt();
    const float hourTarget = float((h % 12) / 12.0 * fullTurn);
    const int m = minutesDial->current.toInt();
    const float minuteTarget = float(m / 60.0 * fullTurn);
    for (_NumericCircle* dial : {hoursDial, minutesDial}) {
        dial->hourHand().targetAngle = hourTarget;
        dial->minuteHand().targetAngle = minuteTarget;
        dial->update();
    }
    animate();
    emit timeChanged(time());
}

void ZVKClock::enable()
{
    setEnabled(true);
}

void ZVKClock::disable()
{
    setEnabled(false);
}

void ZVKClock::setReadOnly(bool y)
{
    hoursDial->readOnly = y;
    minutesDial->readOnly = y;
}

void ZVKClock::setTime(QTime t)
{
    // The dials hold hours and minutes only: seconds make no new time.
    if (!t.isValid() || QTime(t.hour(), t.minute()) == time())
        return;
    hoursDial->current = QString::number(t.hour());
    minutesDial->current = QString::number(t.minute());
    numSelected();
}
