#include "ZV_qml_guard.h"

#include "QtThreadWatchdog.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickWidget>
#include <QUrl>

namespace {

bool isBundled(const QUrl& url)
{
    return url.scheme() == QLatin1String("qrc");
}

// A file of Qt's installed QML modules, which the bundle's QML imports; links and ".." resolved first.
bool isQtModuleFile(const QUrl& url)
{
    static const QString modules =
        QDir(QLibraryInfo::location(QLibraryInfo::Qml2ImportsPath)).canonicalPath() + QLatin1Char('/');
    if (!url.isLocalFile() || modules.size() < 2)
        return false;
    return QFileInfo(url.toLocalFile()).canonicalFilePath().startsWith(modules);
}

// Called from the engine's loader threads as well: it keeps no state.
class BundleInterceptor : public QQmlAbstractUrlInterceptor {
public:
    QUrl intercept(const QUrl& url, DataType) override { return isBundled(url) || isQtModuleFile(url) ? url : QUrl(); }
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

// Made by the view's constructor, owned by the view like the engine a view makes itself.
class FormEngine : public QQmlEngine {
public:
    FormEngine()
    {
        confineToBundle(this);
        QtThreadWatchdog::watch(this, [this] {
            // An interrupted engine runs no script any more: what it showed is left out.
            if (auto* view = qobject_cast<QQuickWidget*>(parent()))
                view->setSource(QUrl());
        });
    }
    ~FormEngine() override { QtThreadWatchdog::unwatch(this); }
    FormEngine(const FormEngine&) = delete;
    FormEngine& operator=(const FormEngine&) = delete;
};

} // namespace

void confineToBundle(QQmlEngine* engine)
{
    // The engine keeps both without owning them; they serve every engine of the process.
    static BundleInterceptor interceptor;
    static BundleAccessFactory factory;
    engine->setUrlInterceptor(&interceptor);
    engine->setNetworkAccessManagerFactory(&factory);
}

QQuickWidget* makeConfinedQuickWidget(QWidget* parent)
{
    auto* engine = new FormEngine;
    auto* view = new QQuickWidget(engine, parent);
    engine->setParent(view);
    return view;
}
