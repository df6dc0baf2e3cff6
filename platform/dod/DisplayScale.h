#pragma once

#include <QSize>

class QWidget;

// Scale factor for sizes drawn in pixels: the screen's logical DPI / 96, never below 1.0; 1.0 when
// there is no screen. With a widget, the widget's screen; else the primary one.
double appScale(const QWidget* widget = nullptr);
// Height of a text line in the widget's font (the application font without a widget).
int fontHeight(const QWidget* widget = nullptr);
// A square icon size of factor text lines.
QSize preferredIconSize(double factor, const QWidget* widget = nullptr);
