#include "ZV_canvas_painted.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QThread>
#include <QUrl>
#include <QtCore/private/qobject_p.h>

#include <atomic>
#include <memory>

namespace {

// Learnt once, on the Qt thread, and published before the spy that reads it is registered: the spy runs on
// every thread that emits a signal.
struct CanvasSignals {
    const QMetaObject* canvasClass;
    int contextChangedSignal;
    int contextChangedMethod;
    bool (*belongsToForm)(QObject*);
};
CanvasSignals canvasSignals;
std::atomic<const CanvasSignals*> learnt{nullptr};

const QMetaObject* classNamed(const QMetaObject* meta, const char* name)
{
    for (; meta; meta = meta->superClass()) {
        if (qstrcmp(meta->className(), name) == 0)
            return meta;
    }
    return nullptr;
}

// The number Qt's signal spies are given for a signal: its place among the signals of its class and of the
// classes it derives from.
int signalNumber(const QMetaObject* meta, int methodIndex)
{
    int number = 0;
    for (int i = 0; i < methodIndex; ++i) {
        if (meta->method(i).methodType() == QMetaMethod::Signal)
            ++number;
    }
    return number;
}

// The canvas's context has just been made and connected: its texture's change says "painted" only later.
void deferPainted(QObject* canvas)
{
    for (QObject* child : canvas->children()) {
        if (!classNamed(child->metaObject(), "QQuickCanvasContext"))
            continue;
        if (QObject::disconnect(child, SIGNAL(textureChanged()), canvas, SIGNAL(painted())))
            QObject::connect(child, SIGNAL(textureChanged()), canvas, SIGNAL(painted()), Qt::QueuedConnection);
    }
}

// Called for every signal of the process, on whichever thread: it returns at once for all but a canvas's
// new context.
void signalBegins(QObject* caller, int index, void**)
{
    const CanvasSignals* known = learnt.load(std::memory_order_acquire);
    if (!known || (index != known->contextChangedSignal && index != known->contextChangedMethod)
        || !caller->metaObject()->inherits(known->canvasClass))
        return;
    if (caller->thread() != QThread::currentThread()
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    if (known->belongsToForm(caller))
        deferPainted(caller);
}

} // namespace

void deferCanvasPainted(QQmlEngine* engine, bool (*isFormObject)(QObject*))
{
    if (learnt.load(std::memory_order_acquire))
        return;
    QQmlComponent component(engine);
    component.setData("import QtQuick 2.0\nCanvas {}\n", QUrl(QStringLiteral("qrc:/zvk-canvas-class.qml")));
    const std::unique_ptr<QObject> canvas(component.create());
    const QMetaObject* meta = canvas ? classNamed(canvas->metaObject(), "QQuickCanvasItem") : nullptr;
    const int method = meta ? meta->indexOfSignal("contextChanged()") : -1;
    if (method < 0)
        return;
    canvasSignals = {meta, signalNumber(meta, method), method, isFormObject};
    learnt.store(&canvasSignals, std::memory_order_release);
    static QSignalSpyCallbackSet spy = {signalBegins, nullptr, nullptr, nullptr};
    qt_register_signal_spy_callbacks(&spy);
}
