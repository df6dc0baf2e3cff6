/*
 * A finger-sized push button: its size hints scale with the font height and are redone when the
 * font changes.
 */
#include "TouchButton.h"

#include "DisplayScale.h"

#include <QEvent>

TouchButton::TouchButton(QWidget* parent) : TouchButton(QString(), parent)
{}

TouchButton::TouchButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setIconSize(preferredIconSize(1.5, this));
}

QSize TouchButton::sizeHint() const
{
    const QSize base = QPushButton::sizeHint();
    const int h = 2 * fontHeight(this);
    // Example: font height 10 gives h 20, so the width is at least 40 and at least the text width
    // plus 10, the height at least 20.
    return QSize(qMax(base.width() + h / 2, 2 * h), qMax(base.height(), h));
}

QSize TouchButton::minimumSizeHint() const
{
    const int h = 2 * fontHeight(this);
    return QSize(h, h);
}

void TouchButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}
