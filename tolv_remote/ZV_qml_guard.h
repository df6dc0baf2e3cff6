#pragma once

class QQmlEngine;

// Confines the QML of a server's form to the form's resource bundle: QML, script and file addresses outside
// the bundle (Qt's own QML modules excepted) and every network request are refused, so that a form can
// neither fetch code from elsewhere nor read local files and send them away. Call before the engine loads
// anything.
void confineToBundle(QQmlEngine* engine);
