/*
 * Replaces QSlider's style-driven hit-testing and drawing with its own. The groove is the widget
 * inset by half a handle at each end; valueAt maps a point on it to a value, and paintEvent draws
 * a round-capped track, filled from the minimum, and a circular handle. Press, move and release
 * each set the position directly, so a touch anywhere jumps the handle there. Sizes scale with
 * handleSize.
 */
#include "TouchSlider.h"

#include "DisplayScale.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

TouchSlider::TouchSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{}

QSize TouchSlider::sizeHint() const
{
    const int h = handleSize();
    // Six handles long and one handle thick; the minimum size is two handles long.
    return orientation() == Qt::Horizontal ? QSize(6 * h, h) : QSize(h, 6 * h);
}

QSize TouchSlider::minimumSizeHint() const
{
    const int h = handleSize();
    return orientation() == Qt::Horizontal ? QSize(2 * h, h) : QSize(h, 2 * h);
}

// The handle follows the finger from the first touch; the style's own hit-testing is not used because the
// picture is drawn here.
void TouchSlider::mousePressEvent(QMouseEvent* event)
{
    // Other buttons and a disabled slider pass the event on to the parent.
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        event->ignore();
        return;
    }
    event->accept();
    // Marked down before the position is set, so with tracking off the value follows only on
    // release.
    setSliderDown(true);
    setSliderPosition(valueAt(event->pos()));
    update();
}

void TouchSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!isSliderDown() || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    event->accept();
    setSliderPosition(valueAt(event->pos()));
}

void TouchSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isSliderDown() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    setSliderPosition(valueAt(event->pos()));
    setSliderDown(false);
    update();
}

void TouchSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect groove = grooveRect();
    const int h = handleSize();
    const double span = maximum() - minimum();
    // A zero-width range draws the handle at the start instead of dividing by zero.
    const double fraction = span > 0 ? (sliderPosition() - minimum()) / span : 0.0;
    const bool horizontal = orientation() == Qt::Horizontal;
    // forward means the minimum is at the left; a vertical slider puts the minimum at the bottom
    // unless its appearance is inverted.
    const bool forward = horizontal != invertedAppearance();
    QPointF centre;
    if (horizontal) {
        const double along = forward ? fraction : 1.0 - fraction;
        centre = QPointF(groove.left() + along * groove.width(), groove.center().y() + 0.5);
    } else {
        const double along = invertedAppearance() ? fraction : 1.0 - fraction;
        centre = QPointF(groove.center().x() + 0.5, groove.top() + along * groove.height());
    }

    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const double thickness = h / 4.0;
    QPen groovePen(palette().color(group, QPalette::Mid), thickness, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(groovePen);
    if (horizontal)
        painter.drawLine(QPointF(groove.left(), centre.y()), QPointF(groove.right(), centre.y()));
    else
        painter.drawLine(QPointF(centre.x(), groove.top()), QPointF(centre.x(), groove.bottom()));
    // The filled part runs from the minimum to the handle.
    groovePen.setColor(palette().color(group, QPalette::Highlight));
    painter.setPen(groovePen);
    QPointF start;
    if (horizontal)
        start = QPointF(forward ? groove.left() : groove.right(), centre.y());
    else
        start = QPointF(centre.x(), invertedAppearance() ? groove.top() : groove.bottom());
    painter.drawLine(start, centre);

    painter.setPen(QPen(palette().color(group, QPalette::Dark), 1.0));
    painter.setBrush(palette().color(group, isSliderDown() ? QPalette::Midlight : QPalette::Button));
    painter.drawEllipse(centre, h / 2.0 - 1.0, h / 2.0 - 1.0);
}

int TouchSlider::handleSize() const
{
    return 2 * fontHeight(this);
}

int TouchSlider::valueAt(const QPoint& pos) const
{
    const QRect groove = grooveRect();
    const bool horizontal = orientation() == Qt::Horizontal;
    const int length = horizontal ? groove.width() : groove.height();
    int offset = horizontal ? pos.x() - groove.left() : pos.y() - groove.top();
    // sliderValueFromPosition counts from the left or top, and a vertical slider has its minimum
    // at the bottom, so it is upside down unless inverted.
    bool upsideDown = horizontal ? invertedAppearance() : !invertedAppearance();
    // Example: width 200 and handle 40 give a groove from 20, 160 wide; a touch at x 100 is offset
    // 80, halfway, so range 0 to 1000 gives 500. Touches past the ends are clamped.
    offset = qBound(0, offset, length);
    return QStyle::sliderValueFromPosition(minimum(), maximum(), offset, length, upsideDown);
}

QRect TouchSlider::grooveRect() const
{
    // The handle's centre travels between half a handle from either end.
    const int half = handleSize() / 2;
    return orientation() == Qt::Horizontal ? rect().adjusted(half, 0, -half, 0) : rect().adjusted(0, half, 0, -half);
}
