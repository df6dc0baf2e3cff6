#pragma once

#include <QSize>

class QWidget;

// The size of a notification pop-up and of the "Close all" button: 300 x 30 pixels at the widget's
// display scale.
QSize prefSize(const QWidget* w);
