/*
 * Button that paints its colour as a swatch and opens a colour dialog when clicked; a colour
 * chosen there goes through setColor.
 */
#include "ColorButton.h"

#include "DisplayScale.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

ColorButton::ColorButton(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &ColorButton::chooseColor);
}

QSize ColorButton::sizeHint() const
{
    // The default is three squares of two text lines side by side: with a 15-pixel line, 90 by 30
    // pixels.
    const int h = 2 * fontHeight(this);
    return QSize(3 * h, h);
}

QSize ColorButton::minimumSizeHint() const
{
    const int h = 2 * fontHeight(this);
    return QSize(h, h);
}

void ColorButton::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    emit colorChanged(m_color);
}

void ColorButton::chooseColor()
{
    QColorDialog::ColorDialogOptions options;
    if (m_useAlphaChannel)
        options |= QColorDialog::ShowAlphaChannel;
    const QColor chosen = QColorDialog::getColor(m_color, this, QString(), options);
    // A cancelled dialog gives an invalid colour, which leaves the current one in place.
    if (chosen.isValid())
        setColor(chosen);
}

void ColorButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    // The swatch is the button's content area, inset by 3 pixels on each side so the bevel stays
    // visible.
    const QRect swatch = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(3, 3, -3, -3);
    // A checkerboard behind shows how transparent the colour is.
    if (m_color.alpha() < 255) {
        // Cells are a quarter of the swatch height and at least 4 pixels (a 24-pixel swatch gets
        // 6-pixel cells), clipped at the swatch's edges.
        const int cell = qMax(4, swatch.height() / 4);
        for (int y = swatch.top(); y <= swatch.bottom(); y += cell) {
            for (int x = swatch.left(); x <= swatch.right(); x += cell) {
                const bool dark = ((x - swatch.left()) / cell + (y - swatch.top()) / cell) % 2;
                painter.fillRect(QRect(x, y, cell, cell).intersected(swatch), dark ? Qt::lightGray : Qt::white);
            }
        }
    }
    painter.fillRect(swatch, m_color);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // The outline is one pixel smaller so its right and bottom edges stay inside the swatch.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}
