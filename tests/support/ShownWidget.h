#pragma once

// Widgets shown on the test screen, for real input and painting.

#include <QSize>
#include <QTest>
#include <QWidget>

// Resizes the widget and shows it; false when its window never came up.
inline bool shownAt(QWidget& widget, const QSize& size)
{
    widget.resize(size);
    widget.show();
    return QTest::qWaitForWindowExposed(&widget);
}
