#pragma once

class QObject;
class QQmlEngine;

// A QML canvas says it has painted (its "painted" signal) from inside its painting: a handler that reads the
// canvas then (toDataURL, save) makes it paint again inside that painting, and so on until the stack is
// gone; a depth limit that stops it earlier leaves the canvas's memory freed twice. Once called, every canvas
// for which isFormObject is true says so from the event loop, once its painting is over. The engine makes one
// canvas to learn the class; isFormObject is called on the Qt thread.
void deferCanvasPainted(QQmlEngine* engine, bool (*isFormObject)(QObject*));
