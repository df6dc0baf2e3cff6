#pragma once

class QQuickWidget;
class QWidget;

// A QML view for a server's form, on an engine of its own that is confined to the bundle: QML, script and
// file addresses outside the bundle (the files of the allowed Qt modules excepted) and every network
// request are refused, so that a form can neither fetch code from elsewhere nor read local files and send
// them away; its documents, scripts and Qt.createQmlObject texts import only the allowed modules
// (ZV_qml_modules.h) and make none of the refused elements, or the view is left empty. It is watched: a
// script that keeps the Qt thread from its event loop is interrupted (QtThreadWatchdog), and the view is
// then emptied and stays empty, while the rest of the form goes on. Past the watchdog's memory bound, or
// when its QML shows a window of its own (which never gets mapped), the view is emptied and its engine
// deleted with everything its scripts made. A drag with the desktop that its QML starts shows no window and
// ends at once. The form's QML asks nothing of the desktop (Qt.openUrlExternally) and reads the panel's
// names without changing them (Qt.application).
QQuickWidget* makeConfinedQuickWidget(QWidget* parent);
