#pragma once

class QQmlEngine;
class QQuickWidget;
class QWidget;

// Confines the QML of a server's form to the form's resource bundle: QML, script and file addresses outside
// the bundle (the files of the allowed Qt modules excepted) and every network request are refused, so that
// a form can neither fetch code from elsewhere nor read local files and send them away; its documents,
// scripts and Qt.createQmlObject texts import only the allowed modules (ZV_qml_modules.h), which are looked
// for only where Qt installs them. Call before the engine loads anything.
void confineToBundle(QQmlEngine* engine);

// A QML view for a server's form, on an engine of its own that is confined to the bundle and watched: a
// script that keeps the Qt thread from its event loop is interrupted (QtThreadWatchdog), and the view is
// then emptied and stays empty, while the rest of the form goes on. Past the watchdog's memory bound, or
// when its QML shows a window of its own (which never gets mapped), the view is emptied and its engine
// deleted with everything its scripts made. The form's QML asks nothing of the desktop (Qt.openUrlExternally)
// and reads the panel's names without changing them (Qt.application).
QQuickWidget* makeConfinedQuickWidget(QWidget* parent);
