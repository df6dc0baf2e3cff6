#include "ZV_qml_guard.h"

#include "QtThreadWatchdog.h"
#include "ZV_canvas_painted.h"
#include "ZV_form_application.h"
#include "ZV_qml_modules.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDrag>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLibraryInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QResource>
#include <QStyleHints>
#include <QThread>
#include <QUrl>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformdrag.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtQml/private/qqmlglobal_p.h>
#include <QtQml/private/qv4engine_p.h>
#include <QtQml/private/qv4functionobject_p.h>
#include <QtQml/private/qv4persistent_p.h>
#include <QtQml/private/qv4scopedvalue_p.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <vector>

#include <malloc.h>

namespace {

bool isBundled(const QUrl& url)
{
    return url.scheme() == QLatin1String("qrc");
}

// A QML document, script or module definition of the bundle, judged by what it imports and makes; other
// bundle files (pictures, fonts) pass as they are.
bool isAllowedBundleFile(const QUrl& url, QQmlAbstractUrlInterceptor::DataType type)
{
    if (type == QQmlAbstractUrlInterceptor::UrlString)
        return true;
    const QResource resource(QLatin1Char(':') + url.path());
    if (!resource.isValid())
        return true;
    const QByteArray bytes = resource.uncompressedData();
    QString problem;
    bool allowed = true;
    switch (type) {
    case QQmlAbstractUrlInterceptor::QmlFile:
        allowed = isAllowedQmlText(QString::fromUtf8(bytes), QmlText::Document, &problem);
        break;
    case QQmlAbstractUrlInterceptor::JavaScriptFile:
        allowed = isAllowedQmlText(QString::fromUtf8(bytes),
                                   url.path().endsWith(QLatin1String(".mjs")) ? QmlText::ScriptModule : QmlText::Script,
                                   &problem);
        break;
    case QQmlAbstractUrlInterceptor::QmldirFile: allowed = isAllowedQmldir(bytes, &problem); break;
    case QQmlAbstractUrlInterceptor::UrlString: break;
    }
    if (!allowed)
        qWarning() << "QML of the bundle refused:" << url.toString() << problem;
    return allowed;
}

// Called from the engine's loader threads as well. Everything a form's QML loads by an address comes here
// first: its documents, scripts and module definitions, pictures, loaded components. Code that is refused
// leaves the view it was meant for empty; a refused picture is only missing.
class BundleInterceptor : public QQmlAbstractUrlInterceptor {
public:
    explicit BundleInterceptor(std::function<void()> codeRefused) : codeRefused(std::move(codeRefused)) {}

    QUrl intercept(const QUrl& url, DataType type) override
    {
        if (isBundled(url) ? isAllowedBundleFile(url, type) : isAllowedQtFile(url))
            return url;
        if (type == QmlFile || type == JavaScriptFile || (type == QmldirFile && isBundled(url)))
            codeRefused();
        // An import looks for module definitions in many places, and only what it finds counts. Where none
        // is found, a module already in the process (the language's own) is taken; an address given back
        // empty would have it waiting for one from the network instead.
        if (type == QmldirFile)
            return QUrl::fromLocalFile(QStringLiteral("/dev/null/qmldir"));
        return QUrl();
    }

private:
    // Links and ".." resolved first.
    static bool isAllowedQtFile(const QUrl& url)
    {
        return url.isLocalFile() && isAllowedQtModuleFile(QFileInfo(url.toLocalFile()).canonicalFilePath());
    }

    const std::function<void()> codeRefused;
};

class BundleAccessManager : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        if (isBundled(request.url()))
            return QNetworkAccessManager::createRequest(op, request, data);
        // Anything else fails as a bundle file that is not there would.
        return QNetworkAccessManager::createRequest(GetOperation, QNetworkRequest(QUrl("qrc:/zvk-refused/")), nullptr);
    }
};

class BundleAccessFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override { return new BundleAccessManager(parent); }
};

// What QML asks of the desktop through the global Qt object: the panel's names to read only, and no address
// handed to a program of the desktop. The rest as Qt Quick answers it.
class FormGuiProvider : public QQmlGuiProvider {
public:
    QObject* application(QObject* parent) override { return new FormApplicationInfo(parent); }
    QObject* inputMethod() override { return keptByQt(QGuiApplication::inputMethod()); }
    QObject* styleHints() override { return keptByQt(QGuiApplication::styleHints()); }
    QStringList fontFamilies() override { return QFontDatabase().families(); }
    bool openUrlExternally(QUrl& url) override
    {
        qWarning() << "a form's QML asked the desktop to open" << url.toString() << ": refused";
        return false;
    }
    QString pluginName() const override { return QGuiApplication::platformName(); }

private:
    static QObject* keptByQt(QObject* object)
    {
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        return object;
    }
};

class FormEngine;

// The form engines alive, on the Qt thread, where they are made, used and deleted.
std::vector<FormEngine*> formEngines;

// Qt.createQmlObject of each form engine as the engine made it, called once the text has passed.
std::map<QV4::ExecutionEngine*, QV4::PersistentValue> createQmlObjectOfEngine;

QV4::ReturnedValue refuseCreateQmlObject(QV4::ExecutionEngine* v4, const QString& problem);

void emptyViewOf(QQmlEngine* engine)
{
    if (auto* view = qobject_cast<QQuickWidget*>(engine->parent()))
        view->setSource(QUrl());
}

// Text given to Qt.createQmlObject is compiled without an address, and so never reaches the interceptor:
// it is judged here as a document of the bundle would be, and so is the address it names for itself.
QV4::ReturnedValue checkedCreateQmlObject(const QV4::FunctionObject* function, const QV4::Value* thisObject,
                                          const QV4::Value* argv, int argc)
{
    QV4::Scope scope(function);
    QString problem;
    if (argc > 0 && !isAllowedQmlText(argv[0].toQStringNoThrow(), QmlText::Document, &problem))
        return refuseCreateQmlObject(scope.engine, problem);
    if (argc > 2) {
        const QUrl url(argv[2].toQStringNoThrow());
        if (!url.isRelative() && !isBundled(url))
            return refuseCreateQmlObject(scope.engine, QStringLiteral("address outside the bundle"));
    }
    const auto original = createQmlObjectOfEngine.find(scope.engine);
    if (original == createQmlObjectOfEngine.end())
        return scope.engine->throwError(QStringLiteral("Qt.createQmlObject(): not available"));
    QV4::ScopedFunctionObject create(scope, original->second.value());
    return create->call(thisObject, argv, argc);
}

// The global object is frozen when the engine is made: the function goes straight into its slot.
void checkCreateQmlObject(QQmlEngine* engine)
{
    QV4::ExecutionEngine* v4 = engine->handle();
    QV4::Scope scope(v4);
    QV4::ScopedString qtName(scope, v4->newString(QStringLiteral("Qt")));
    QV4::ScopedObject qt(scope, v4->globalObject->get(qtName));
    if (!qt)
        return;
    QV4::ScopedString name(scope, v4->newString(QStringLiteral("createQmlObject")));
    const QV4::InternalClassEntry entry = qt->internalClass()->find(name->toPropertyKey());
    if (entry.index == UINT_MAX)
        return;
    createQmlObjectOfEngine[v4] = QV4::PersistentValue(v4, qt->get(name));
    QV4::ScopedFunctionObject checked(scope,
                                      QV4::FunctionObject::createBuiltinFunction(v4, name, checkedCreateQmlObject, 3));
    qt->setProperty(entry.index, QV4::Value::fromReturnedValue(checked.asReturnedValue()));
}

QV4::ReturnedValue refuseCreateQmlObject(QV4::ExecutionEngine* v4, const QString& problem)
{
    qWarning() << "QML given to Qt.createQmlObject refused:" << problem;
    if (auto* engine = v4->qmlEngine())
        QMetaObject::invokeMethod(
            engine, [engine] { emptyViewOf(engine); }, Qt::QueuedConnection);
    return v4->throwError(QStringLiteral("Qt.createQmlObject(): ") + problem);
}

// Documents, scripts and Qt.createQmlObject texts import only the allowed modules (ZV_qml_modules.h), which
// are looked for only where Qt installs them. Before the engine loads anything.
void confineToBundle(QQmlEngine* engine, QQmlAbstractUrlInterceptor* interceptor)
{
    // The engine keeps both without owning them; the factory serves every engine of the process.
    static BundleAccessFactory factory;
    engine->setUrlInterceptor(interceptor);
    engine->setNetworkAccessManagerFactory(&factory);
    // Modules only where Qt installs them: not beside the program, not in a folder the environment names,
    // not in the bundle under the name of one of Qt's.
    engine->setImportPathList({QLibraryInfo::location(QLibraryInfo::Qml2ImportsPath)});
    checkCreateQmlObject(engine);
}

// A window that a form's QML shows loses its surface before it is ever mapped, and the engine that made it
// lets its QML go. So does the window of a drag that a form's QML starts with the desktop (an automatic
// drag, which would also run an event loop of its own until the pointer is let go): the drag ends at once.
class WindowRefusal : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Made by the view's constructor, owned by the view like the engine a view makes itself.
class FormEngine : public QQmlEngine {
public:
    FormEngine()
    {
        // Deleted once the engine's loader threads have ended.
        auto* interceptor = new BundleInterceptor([this] {
            if (!dying)
                QMetaObject::invokeMethod(
                    this, [this] { emptyViewOf(this); }, Qt::QueuedConnection);
        });
        connect(this, &QObject::destroyed, [interceptor] { delete interceptor; });
        confineToBundle(this, interceptor);
        formEngines.push_back(this);
        QtThreadWatchdog::watch(this, [this](QtThreadWatchdog::Cause cause) {
            // An interrupted engine runs no script any more: what it showed is left out.
            if (cause == QtThreadWatchdog::Cause::Stalled)
                emptyView();
            else
                release();
        });
    }
    ~FormEngine() override
    {
        dying = true;
        QtThreadWatchdog::unwatch(this);
        createQmlObjectOfEngine.erase(handle());
        formEngines.erase(std::find(formEngines.begin(), formEngines.end(), this));
    }
    FormEngine(const FormEngine&) = delete;
    FormEngine& operator=(const FormEngine&) = delete;

    static bool isFormEngine(QQmlEngine* engine)
    {
        return std::find(formEngines.begin(), formEngines.end(), engine) != formEngines.end();
    }

    void emptyView() { emptyViewOf(this); }

    // The view stays where it is, empty, and the engine goes with everything its scripts made: the
    // allocator then gives the freed pages back to the system.
    void release()
    {
        setInterrupted(true);
        emptyView();
        connect(this, &QObject::destroyed, [] { ::malloc_trim(0); });
        deleteLater();
    }

private:
    std::atomic<bool> dying{false};
};

// Whether the window is the one a form's view draws into.
bool isFormViewWindow(const QQuickWindow* window)
{
    for (FormEngine* engine : formEngines) {
        const auto* view = qobject_cast<QQuickWidget*>(engine->parent());
        if (view && view->quickWindow() == window)
            return true;
    }
    return false;
}

// Whether the object belongs to a form's QML: made by a form's engine, an item drawn in a form's view, or
// inside either.
bool belongsToAForm(QObject* object)
{
    for (; object; object = object->parent()) {
        auto* engine = qobject_cast<QQmlEngine*>(object);
        if (!engine)
            engine = qmlEngine(object);
        if (engine && FormEngine::isFormEngine(engine))
            return true;
        const auto* item = qobject_cast<QQuickItem*>(object);
        if (item && item->window() && isFormViewWindow(item->window()))
            return true;
    }
    return false;
}

// Whether a script of a form's QML is running on this thread now, however deep below it the caller is.
bool aFormScriptRuns()
{
    return std::any_of(formEngines.begin(), formEngines.end(),
                       [](FormEngine* engine) { return engine->handle()->currentStackFrame != nullptr; });
}

// The drag with the desktop now under way, when a form's QML started it: from one of its items, or from
// whatever object while one of its scripts runs. Drags the operator starts on the form's own widgets go on.
QDrag* formsDrag()
{
    QPlatformDrag* platformDrag = QGuiApplicationPrivate::platformIntegration()->drag();
    QDrag* drag = platformDrag ? platformDrag->currentDrag() : nullptr;
    return drag && (belongsToAForm(drag->source()) || aFormScriptRuns()) ? drag : nullptr;
}

bool WindowRefusal::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || !watched->isWindowType())
        return false;
    if (const QPointer<QDrag> drag = formsDrag()) {
        qWarning() << "a form's QML started a drag with the desktop: refused";
        static_cast<QWindow*>(watched)->destroy();
        // The drag's own event loop begins once its window is shown, and ends at its first turn.
        QMetaObject::invokeMethod(
            this,
            [drag] {
                QPlatformDrag* platformDrag = QGuiApplicationPrivate::platformIntegration()->drag();
                if (drag && platformDrag && platformDrag->currentDrag() == drag)
                    QDrag::cancel();
            },
            Qt::QueuedConnection);
        return false;
    }
    auto* window = qobject_cast<QQuickWindow*>(watched);
    auto* engine = window ? qmlEngine(window) : nullptr;
    if (!engine || !FormEngine::isFormEngine(engine))
        return false;
    qWarning() << "a form's QML showed a window of its own: refused";
    // Without its surface the window is not mapped when the show goes on.
    window->destroy();
    QMetaObject::invokeMethod(
        engine, [engine] { static_cast<FormEngine*>(engine)->release(); }, Qt::QueuedConnection);
    return false;
}

// Once per process, after Qt Quick has installed its own answers, which would replace these.
void guardDesktop(FormEngine* engine)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QQmlComponent quick(engine);
    quick.setData("import QtQuick 2.0\nQtObject {}\n", QUrl(QStringLiteral("qrc:/zvk-quick-check.qml")));
    delete quick.create();
    static FormGuiProvider provider;
    QQml_setGuiProvider(&provider);
    static WindowRefusal refusal;
    QCoreApplication::instance()->installEventFilter(&refusal);
    deferCanvasPainted(engine, [](QObject* object) {
        QQmlEngine* owner = qmlEngine(object);
        return owner && FormEngine::isFormEngine(owner);
    });
}

} // namespace

QQuickWidget* makeConfinedQuickWidget(QWidget* parent)
{
    auto* engine = new FormEngine;
    guardDesktop(engine);
    auto* view = new QQuickWidget(engine, parent);
    engine->setParent(view);
    return view;
}
