#include "TolvRemote.h"

#include "DODPaths.h"
#include "DODTranslations.h"
#include "DesktopLayer.h"
#include "PICLI.h"
#include "QtThreadWatchdog.h"
#include "RPiWindow.h"
#include "RemoteClient.h"
#include "RemoteClientMessages.h"
#include "SessionManager.h"
#include "StopSignals.h"
#include "ZV_buildinfo.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QIcon>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QResource>
#include <QScreen>
#include <QTimer>

void setUpPanelApplication()
{
    // Qt keeps a form's compiled QML by its document's path and time, which another server's bundle may
    // share: each form's QML is compiled anew, and nothing of it is written to the panel's storage.
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    QApplication::setApplicationName("ZVK_Tolv_remote");
    QApplication::setOrganizationName("ZVK");
    QApplication::setApplicationVersion(ZV_VERSION);
    // The program's bundles live in a static library: register them by name.
    Q_INIT_RESOURCE(ui_tools);
    Q_INIT_RESOURCE(fonts);
    Q_INIT_RESOURCE(lang);
    DOD::loadTranslations(QString());

    // Each face is handed over as the bytes compiled into the program rather than by its name: the font
    // database then neither copies the faces at start nor reads each one again when it is first drawn.
    const QStringList fonts = QDir(":/fonts/").entryList({"*.ttf"}, QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& font : fonts) {
        const QResource face(":/fonts/" + font);
        QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char*>(face.data()), int(face.size())));
    }
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication::setWindowIcon(QIcon(":/icons/ZV_tolv_remote.png"));
    // Qt Quick ends the program when it cannot make an OpenGL context for a view: where the display gives
    // none, a form's QML views draw in software instead.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && !QOpenGLContext().create())
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}

int runTolvRemote(int argc, char** argv)
{
    // Made first and gone last, so that it also sees a shutdown that does not end.
    QtThreadWatchdog watchdog;
    // A service manager stops the panel with SIGTERM: the operator's choices are saved as on "Exit".
    StopSignals stopSignals;
    setUpPanelApplication();
    // The tray icon keeps the program running.
    QApplication::setQuitOnLastWindowClosed(false);

    QString address;
    PICLI cli(argc, argv);
    cli.addArgument("address", 'a', true);
    cli.addArgument("fullscreen", 'f');
    cli.addArgument("no-cursor");
    if (cli.hasArgument("address"))
        address = cli.argumentValue("address").toQString();

    // Deleted explicitly below, before the objects that follow go in reverse order of creation.
    auto* window = new RPiWindow;
    RemoteClient client(window);
    QObject::connect(&stopSignals, &StopSignals::received, window, &ZVMainWindow::exitTriggered);
    QObject::connect(&client, &RemoteClient::packageExists, window, &ZVMainWindow::packageExists);
    QObject::connect(&client, &RemoteClient::packageReady, window, &ZVMainWindow::packageReady);

    SessionManager session(DOD::userPath(0, "session"));

    DesktopLayer::instance()->mainWindow = window;
    DesktopLayer::instance()->setTolvTray(window->trayIcon());
    RemoteClientMessages messages;
    QObject::connect(&client, &RemoteClient::serverConnected, &messages, &RemoteClientMessages::connectedToServer);

    session.addWindow(window);
    window->addToExternalSession(session);
    session.load(false);
    // Written within a second of a change (only what changed), so that a stop that cannot wait for the
    // shutdown loses nothing.
    QTimer sessionSaver;
    QObject::connect(&sessionSaver, &QTimer::timeout, [&session] { session.save(); });
    sessionSaver.start(1000);

    client.start();
    if (cli.hasArgument("fullscreen")) {
        // Covers the screen also where no window manager takes the full-screen state, as on a bare kiosk
        // display.
        window->setGeometry(window->screen()->geometry());
        window->showFullScreen();
    } else
        window->show();
    if (cli.hasArgument("no-cursor"))
        QApplication::setOverrideCursor(Qt::BlankCursor);
    if (address.isEmpty())
        window->init();
    else
        window->connectToGivenAddress(address);

    const int code = QApplication::exec();

    window->saveSession();
    session.save();
    session.clear(true);
    messages.disconnect();
    client.stop();
    client.setForm(nullptr, QObjectList());
    delete window;
    return code;
}
