/*
 * Multiplies each side of the pop-up size by the widget's display scale and rounds it.
 */
#include "prefSize.h"

#include "DisplayScale.h"

QSize prefSize(const QWidget* w)
{
    const double s = appScale(w);
    // At scale 1.25 this gives 375 x 38, because 37.5 rounds up.
    return QSize(qRound(300 * s), qRound(30 * s));
}
