/*
 * Flushes the form's queued calls and every pending layout request, then repaints the top widget
 * synchronously.
 */
#include "ZV_form_painting.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

void paintPlacedForm(QWidget* top, QWidget* form)
{
    QCoreApplication::sendPostedEvents(form, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    top->repaint();
}
