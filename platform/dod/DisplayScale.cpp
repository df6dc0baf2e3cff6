/*
 * Size helpers for widgets: a DPI scale factor, and sizes taken from the font's line height.
 */
#include "DisplayScale.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

double appScale(const QWidget* widget)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 1.0;
    const QScreen* screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return 1.0;
    // 96 DPI is scale 1: at 144 DPI sizes grow by 1.5, and below 96 they are not shrunk.
    const double scale = screen->logicalDotsPerInch() / 96.0;
    return scale < 1.0 ? 1.0 : scale;
}

int fontHeight(const QWidget* widget)
{
    return QFontMetrics(widget ? widget->font() : QApplication::font()).height();
}

QSize preferredIconSize(double factor, const QWidget* widget)
{
    const int side = qRound(factor * fontHeight(widget));
    return QSize(side, side);
}
