/*
 * Lays out a frame with an icon label and a stretching text label in one box layout, and draws the
 * icon into a pixmap at the screen's pixel ratio. Setting the icon or its size draws it again.
 * Enable and font changes also redraw it, because the disabled look and the font-based default
 * size depend on them. The direction only flips the layout's order.
 */
#include "IconedLabel.h"

#include "DisplayScale.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>

IconedLabel::IconedLabel(QWidget* parent) : QFrame(parent), iconLabel(new QLabel), textLabel(new QLabel)
{
    auto* layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(iconLabel);
    layout->addWidget(textLabel, 1);
    // Stays hidden until showIcon finds a non-null icon.
    iconLabel->hide();
}

QString IconedLabel::text() const
{
    return textLabel->text();
}

void IconedLabel::setText(const QString& text)
{
    textLabel->setText(text);
}

void IconedLabel::setIcon(const QIcon& icon)
{
    m_icon = icon;
    showIcon();
}

void IconedLabel::setIconSize(const QSize& size)
{
    m_iconSize = size;
    showIcon();
}

void IconedLabel::setDirection(Direction direction)
{
    m_direction = direction;
    // layout() is the QBoxLayout built in the constructor, so the cast holds. IconRight reverses
    // the order and puts the text first.
    static_cast<QBoxLayout*>(layout())->setDirection(direction == IconLeft ? QBoxLayout::LeftToRight
                                                                           : QBoxLayout::RightToLeft);
}

void IconedLabel::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        showIcon();
}

void IconedLabel::showIcon()
{
    iconLabel->setVisible(!m_icon.isNull());
    if (m_icon.isNull())
        return;
    const QSize size = m_iconSize.isEmpty() ? preferredIconSize(1.5, this) : m_iconSize;
    const qreal ratio = devicePixelRatioF();
    // The size is asked for in physical pixels, for example 24x24 at ratio 2 gives 48x48. A
    // disabled widget gets the Disabled mode, which is why EnabledChange redraws.
    QPixmap pixmap = m_icon.pixmap(size * ratio, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    // Small pictures are enlarged: the size is what the form asks the operator to see.
    if (pixmap.size() != size * ratio)
        pixmap = pixmap.scaled(size * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // With the ratio set, the label shows the pixmap at its logical size.
    pixmap.setDevicePixelRatio(ratio);
    iconLabel->setPixmap(pixmap);
}
