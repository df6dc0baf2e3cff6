#pragma once

class QQmlEngine;
class QQuickWidget;
class QWidget;

// Confines the QML of a server's form to the form's resource bundle: QML, script and file addresses outside
// the bundle (Qt's own QML modules excepted) and every network request are refused, so that a form can
// neither fetch code from elsewhere nor read local files and send them away. Call before the engine loads
// anything.
void confineToBundle(QQmlEngine* engine);

// A QML view for a server's form, on an engine of its own that is confined to the bundle and watched: a
// script that keeps the Qt thread from its event loop is interrupted (QtThreadWatchdog), and the view is
// then emptied and stays empty, while the rest of the form goes on.
QQuickWidget* makeConfinedQuickWidget(QWidget* parent);
