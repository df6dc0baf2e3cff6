#pragma once

#include <QSize>

class QWidget;

// The smallest side, in pixels, of a control that an operator touches: about 7 mm on a 96 dpi panel,
// which a finger hits reliably.
constexpr int minTouchSide = 36;

// The size of a notification pop-up and of the "Close all" button: 300 x 30 pixels at the widget's
// display scale.
QSize prefSize(const QWidget* w);
