#pragma once

class QWidget;

// Lays out and paints a form placed in a shown top-level widget at once, rather than at the next turn of the
// event loop (a layout shows a widget it takes only by a queued call): a form that brings the process down
// when it is laid out or painted does so before the caller goes on.
void paintPlacedForm(QWidget* top, QWidget* form);
