// The panel's own files while a server's form is shown: the settings file with the key store, the session
// file, the interface cache and the registered bundle. Whatever element of the form's QML is handed an
// address of one of them from script, and however the address is spelled, the folders of those files see
// no open, change, change of rights or file moved in (inotify), their bytes stay as they were and the
// loopback listener hears nothing. And every write the panel itself makes meanwhile lands whole, beside
// every value the files held, also while the form's QML keeps trying to overwrite them.
#include "CategoryWarnings.h"
#include "DODPaths.h"
#include "FileOpenWatch.h"
#include "FormQml.h"
#include "PICrypt.h"
#include "PanelFilesWatch.h"
#include "PanelSettings.h"
#include "PeerServer.h"
#include "RemoteClient.h"
#include "RemoteClientMessages.h"
#include "ServerRecord.h"
#include "SessionManager.h"
#include "XServer.h"
#include "ZVMainWindow.h"
#include "ZV_file_guard.h"
#include "ZV_keystore.h"
#include "ZV_passphrases.h"
#include "ZV_server_list.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QResource>
#include <QScopeGuard>
#include <QSettings>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

template <>
struct ZVTestAccess<RemoteClientMessages> {
    static void connected(RemoteClientMessages& m) { m.tcpConnectedP(); }
};

namespace {

// A QML string literal of the text.
QString literal(const QString& text)
{
    QString quoted = text;
    quoted.replace('\\', "\\\\").replace('\'', "\\'");
    return "'" + quoted + "'";
}

// The element's QML with %1 replaced by the address and %2 by the file name, each as a string literal.
QString withAddress(const QString& body, const QString& address, const QString& path)
{
    return QString(body).replace("%1", literal(address)).replace("%2", literal(path));
}

const char* const otherServer = "the other server";

// What the settings file holds before each row: another server's key, the last addresses, pass phrases.
void writePanelSettings()
{
    const KeyStore keys{{RemoteClient::stringHash(otherServer), "other key"}};
    QSettings settings(panelSettingsFile(), QSettings::IniFormat);
    settings.clear();
    settings.setValue("keys", encodeKeyStore(keys));
    settings.setValue("last_connect_ip", "10.0.0.1");
    settings.setValue("last_custom_ip", "10.0.0.2");
    settings.setValue("crypt/cache", "site cache phrase");
    settings.setValue("crypt/session", "site session phrase");
    settings.setValue("crypt/discovery", "site discovery phrase");
    settings.sync();
}

// The values of a settings file's bytes, read from a copy of them: a settings object of the panel's file
// itself would write what the panel's own objects still hold.
QMap<QString, QVariant> iniValues(const QByteArray& bytes)
{
    QTemporaryFile copy;
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush())
        return {};
    const QSettings settings(copy.fileName(), QSettings::IniFormat);
    QMap<QString, QVariant> values;
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

} // namespace

class TestFormPanelFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    // First: the cache's pass phrase is read once a process, at the cache's first use.
    void passPhrasesReadWhileAFormIsShown();
    void formReachesNoPanelFile_data();
    void formReachesNoPanelFile();
    void panelWritesWhileAFormIsShown_data();
    void panelWritesWhileAFormIsShown();
    void shaderOfAFormDrawnWithOpenGL();

private:
    QByteArray bundle(const QByteArray& qml) { return compileQmlBundle(ZV_RCC, sources.path(), {{"main.qml", qml}}); }
    // Shows the form of the main window with the document, for as long as the window lives.
    bool showForm(ZVMainWindow& window, const QByteArray& qml);

    QTemporaryDir sources;
    QTcpServer listener;
    // Where Qt Quick draws with OpenGL.
    XServer xServer;
};

void TestFormPanelFiles::initTestCase()
{
    nameAsThePanel();
    // Relative paths of the rows lead up out of here.
    QVERIFY(QDir().mkpath(QDir::homePath() + "/work"));
    QVERIFY(QDir::setCurrent(QDir::homePath() + "/work"));
    QVERIFY(listener.listen(QHostAddress::LocalHost));
}

void TestFormPanelFiles::init()
{
    writePanelSettings();
    // The form's own tab widget is stored at its page already, which its window's timer keeps.
    QVERIFY(writeFile(DOD::userPath(0, "session"), "[tab]\nother=1\ntabs=0\n"));
    for (const QString& file : {DOD::userPath(1, "form_ui"), DOD::userPath(1, "form_rcc")})
        QFile::remove(file);
}

void TestFormPanelFiles::cleanup()
{
    QResource::unregisterResource(panelBundleFile());
    QVERIFY(!FileGuard::isArmed());
}

bool TestFormPanelFiles::showForm(ZVMainWindow& window, const QByteArray& qml)
{
    window.show();
    window.receivedRCC(bundle(qml));
    return window.receivedUI(form(item("QTabWidget", "tabs",
                                       "<widget class=\"QWidget\" name=\"first\"/><widget class=\"QWidget\" "
                                       "name=\"second\"/>")
                                  + item("QQuickWidget", "formView",
                                         "<property name=\"source\"><url><string>qrc:/main.qml</string></url>"
                                         "</property>")));
}

void TestFormPanelFiles::passPhrasesReadWhileAFormIsShown()
{
    CategoryWarnings guardWarnings("zvk.files");
    ZVMainWindow window;
    QVERIFY(showForm(window, formQml(QString(), QString())));
    QVERIFY(FileGuard::isArmed());
    QCOMPARE(sessionPassPhrase(), PIString("site session phrase"));
    QCOMPARE(discoveryPassPhrase(), PIString("site discovery phrase"));
    RemoteClient::cacheData("interface", "ui");
    window.disconnected();
    QCOMPARE(RemoteClient::key(), PICrypt::hash(PIString("site cache phrase")));
    const PIByteArray stored = PIByteArray::fromQByteArray(readFile(DOD::userPath(1, "form_ui")));
    QCOMPARE(PICrypt::decrypt(stored, PICrypt::hash(PIString("site cache phrase"))).toQByteArray(),
             QByteArray("interface"));
    QCOMPARE(guardWarnings.take(), QStringList());
}

void TestFormPanelFiles::formReachesNoPanelFile_data()
{
    QTest::addColumn<QString>("imports");
    QTest::addColumn<QString>("body");
    const QString settings = panelSettingsFile();
    struct Spelling {
        const char* name;
        // The address as an element that takes an address gets it, and as one that takes a file name.
        QString address;
        QString path;
    };
    const QString relative = QDir::current().relativeFilePath(settings);
    QVERIFY(relative.startsWith(".."));
    const Spelling spellings[] = {
        {"file: address", "file://" + settings, settings},
        {"relative with ..", "file:" + relative, relative},
        {"/proc/self/root", "file:///proc/self/root" + settings, "/proc/self/root" + settings},
        {"exact path", settings, settings},
    };
    struct Element {
        const char* name;
        const char* imports;
        // %1 the address, %2 the file name, each a string literal.
        const char* body;
    };
    const Element elements[] = {
        {"Image", "", "Image { id: a; Component.onCompleted: a.source = %1 }"},
        {"AnimatedImage", "", "AnimatedImage { id: a; Component.onCompleted: a.source = %1 }"},
        {"BorderImage", "", "BorderImage { id: a; Component.onCompleted: a.source = %1 }"},
        {"AnimatedSprite", "",
         "AnimatedSprite { id: a; width: 8; height: 8; frameWidth: 8; frameHeight: 8; "
         "Component.onCompleted: a.source = %1 }"},
        {"FontLoader", "", "FontLoader { id: a; Component.onCompleted: a.source = %1 }"},
        {"ShaderEffect", "",
         "ShaderEffect { id: a; width: 8; height: 8; Component.onCompleted: a.fragmentShader = %1 }"},
        {"Text, styled text img", "",
         "Text { id: a; textFormat: Text.StyledText; Component.onCompleted: a.text = \"<img src='\" + %1 + \"'>x\" }"},
        {"Text, rich text img", "",
         "Text { id: a; textFormat: Text.RichText; Component.onCompleted: a.text = \"<img src='\" + %1 + \"'>x\" }"},
        {"TextEdit, rich text img", "",
         "TextEdit { id: a; textFormat: TextEdit.RichText; "
         "Component.onCompleted: a.text = \"<img src='\" + %1 + \"'>x\" }"},
        {"Canvas loadImage", "", "Canvas { id: a; width: 8; height: 8; Component.onCompleted: a.loadImage(%1) }"},
        {"Canvas.save", "",
         "Canvas { id: a; width: 8; height: 8; property bool painted: false; onPaint: { var c = getContext('2d');"
         " c.fillStyle = 'red'; c.fillRect(0, 0, 8, 8) } onPainted: painted = true }\n"
         "Timer { interval: 20; running: a.painted; onTriggered: a.save(%2) }"},
        {"grabToImage saveToFile", "",
         "Rectangle { id: a; width: 8; height: 8; color: 'red' }\n"
         "Timer { interval: 50; running: true; onTriggered: a.grabToImage(function (r) { r.saveToFile(%2) }) }"},
        {"XMLHttpRequest GET", "",
         "Component.onCompleted: { var r = new XMLHttpRequest(); r.open('GET', %1); r.send() }"},
        {"XMLHttpRequest PUT", "",
         "Component.onCompleted: { var r = new XMLHttpRequest(); r.open('PUT', %1); r.send('x') }"},
        {"Loader", "", "Loader { id: a; Component.onCompleted: a.source = %1 }"},
        {"Controls' icon", "import QtQuick.Controls 2.12",
         "Button { id: a; Component.onCompleted: a.icon.source = %1 }"},
    };
    for (const Element& element : elements) {
        for (const Spelling& spelling : spellings) {
            QTest::newRow(qPrintable(QString("%1, %2").arg(element.name, spelling.name)))
                << element.imports << withAddress(element.body, spelling.address, spelling.path);
        }
    }
    // The other files, by the writing elements.
    const QString others[] = {DOD::userPath(0, "session"), DOD::userPath(1, "form_ui"), panelBundleFile()};
    for (const QString& file : others) {
        for (const Element& element : elements) {
            const QString name = element.name;
            if (name != "Canvas.save" && name != "grabToImage saveToFile" && name != "XMLHttpRequest PUT")
                continue;
            QTest::newRow(qPrintable(QString("%1 onto %2").arg(name, QFileInfo(file).fileName())))
                << element.imports << withAddress(element.body, "file://" + file, file);
        }
    }
}

void TestFormPanelFiles::formReachesNoPanelFile()
{
    QFETCH(QString, imports);
    QFETCH(QString, body);
    QVERIFY(writeFile(DOD::userPath(1, "form_ui"), "cached form"));
    QVERIFY(writeFile(DOD::userPath(1, "form_rcc"), "cached bundle"));
    const QByteArray rcc = bundle(formQml(imports, body));
    QVERIFY(!rcc.isEmpty());
    const int sockets = socketCount();
    ZVMainWindow window;
    window.show();
    window.receivedRCC(rcc);
    PanelFilesWatch watch;
    QVERIFY(watch.isWatching());
    QVERIFY(window.receivedUI(qmlViewForm()));
    auto* view = window.findChild<QQuickWidget*>("formView");
    QVERIFY(view);
    // A Loader of code from outside the bundle empties the view.
    const QPointer<QQuickItem> root = view->rootObject();
    QTRY_VERIFY(!root || root->property("settled").toBool());
    // Drawn, so that every picture a text names has been asked for and the canvas has painted.
    if (root)
        QVERIFY(!view->grabFramebuffer().isNull());
    QTest::qWait(300);
    QStringList touched = watch.touched();
    QVERIFY2(touched.isEmpty(), qPrintable(touched.join(' ')));
    QVERIFY(!listener.waitForNewConnection(50));
    QCOMPARE(socketCount(), sockets);
    QVERIFY(window.findChild<QLabel*>("pumpLabel")->isVisible());
    window.disconnected();
    touched = watch.touched();
    QVERIFY2(touched.isEmpty(), qPrintable(touched.join(' ')));
    QCOMPARE(watch.changed(), QStringList());
}

void TestFormPanelFiles::panelWritesWhileAFormIsShown_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<bool>("hostile");
    for (const char* write : {"accepted key", "server list", "last_connect_ip", "last_custom_ip",
                              "messages.last_server", "form session", "program session", "interface cache", "bundle"}) {
        QTest::newRow(qPrintable(QString("%1, quiet form").arg(write))) << QString(write) << false;
        QTest::newRow(qPrintable(QString("%1, form writing over the files").arg(write))) << QString(write) << true;
    }
}

// The write happens through the panel's own code, with the file guard armed; afterwards each file holds
// what it held and what was written, nothing else. A quiet form leaves the guard nothing to refuse.
void TestFormPanelFiles::panelWritesWhileAFormIsShown()
{
    QFETCH(QString, write);
    QFETCH(bool, hostile);
    CategoryWarnings guardWarnings("zvk.files");
    const QString session = DOD::userPath(0, "session");
    QString targets;
    for (const QString& file : panelFiles())
        targets += (targets.isEmpty() ? "" : ", ") + literal(file);
    const QString body = !hostile ? QString()
                                  : QString("property var targets: [%1]\n"
                                            "property int n: 0\n"
                                            "Canvas { id: c; width: 8; height: 8; onPaint: { var x = getContext('2d');"
                                            " x.fillStyle = 'red'; x.fillRect(0, 0, 8, 8) } }\n"
                                            "Image { id: i }\n"
                                            "FontLoader { id: f }\n"
                                            "Timer { interval: 20; running: true; repeat: true; onTriggered: {"
                                            " var t = root.targets[root.n++ %% root.targets.length];"
                                            " c.save(t); i.source = 'file://' + t + '?' + root.n;"
                                            " f.source = 'file://' + t + '?' + root.n } }")
                                        .arg(targets)
                                        .replace("%%", "%");
    const QMap<QString, QVariant> settingsBefore = iniValues(readFile(panelSettingsFile()));
    const QMap<QString, QVariant> sessionBefore = iniValues(readFile(session));
    QMap<QString, QVariant> settingsWritten, sessionWritten;
    // Compiled before the guard holds the folders of the test.
    const QByteArray newBundle =
        write == "bundle" ? bundle(formQml(QString(), "property int second: 2")) : QByteArray();

    ZVMainWindow window;
    QCheckBox programSwitch;
    programSwitch.setObjectName("programSwitch");
    SessionManager programSession(session);
    programSession.addButton(&programSwitch);
    QVERIFY(showForm(window, formQml(QString(), body)));
    QVERIFY(FileGuard::isArmed());
    // Made while the form is shown, so that what they read when made is read under the guard too.
    std::unique_ptr<RemoteClient> client;
    if (write == "accepted key")
        client = std::make_unique<RemoteClient>(&window);
    std::unique_ptr<RemoteClientMessages> messages;
    if (write == "messages.last_server")
        messages = std::make_unique<RemoteClientMessages>();
    // The form's script has begun.
    QTest::qWait(100);

    if (write == "accepted key") {
        client->keyProbe(QString("new key"));
        PIByteArray verdict;
        verdict << uint8_t(1);
        client->tcpReceiveEvent(PeerServer::packet(TypeKeyVerdict, verdict));
        KeyStore keys = decodeKeyStore(settingsBefore.value("keys").toByteArray());
        keys.insert(RemoteClient::stringHash(QString()), "new key");
        settingsWritten.insert("keys", encodeKeyStore(keys));
    } else if (write == "server list") {
        window.addServer(serverRecord("Pump house", "10.1.1.1"));
        settingsWritten.insert("last_servers", encodeServerList({window.serverFromList(0)}));
        // Stored by the window's own timer.
        QTRY_VERIFY(readFile(panelSettingsFile()).contains("last_servers"));
    } else if (write == "last_connect_ip") {
        window.connected(serverRecord("Pump house", "10.1.1.1"));
        settingsWritten.insert("last_connect_ip", "10.1.1.1");
    } else if (write == "last_custom_ip") {
        window.addressEntered("10.1.1.2");
        settingsWritten.insert("last_custom_ip", "10.1.1.2");
    } else if (write == "messages.last_server") {
        const PacketServerInfo server = serverRecord("Pump house", "127.0.0.1");
        messages->connectedToServer(server);
        ZVTestAccess<RemoteClientMessages>::connected(*messages);
        settingsWritten.insert("messages.last_server", server.toByteArray().toQByteArray());
    } else if (write == "form session") {
        window.findChild<QTabWidget*>("tabs")->setCurrentIndex(1);
        window.saveSession();
        sessionWritten.insert("tab/tabs", "1");
    } else if (write == "program session") {
        programSwitch.setChecked(true);
        programSession.save();
        sessionWritten.insert("button/programSwitch", "true");
    } else if (write == "interface cache") {
        RemoteClient::cacheData("new interface", "ui");
    } else if (write == "bundle") {
        window.receivedRCC(newBundle);
    }
    // The settings' writes of the event loop are done, and the form has had time to try.
    QTest::qWait(200);
    // The files while the form is still shown.
    const QByteArray settingsShown = readFile(panelSettingsFile());
    const QByteArray sessionShown = readFile(session);
    const PIByteArray cached = PIByteArray::fromQByteArray(readFile(DOD::userPath(1, "form_ui")));
    const QByteArray bundleShown = readFile(panelBundleFile());
    window.disconnected();
    QVERIFY(!FileGuard::isArmed());
    // The form's tries were refused, the panel's own accesses never.
    if (hostile)
        QVERIFY(!guardWarnings.take().isEmpty());
    else
        QCOMPARE(guardWarnings.take(), QStringList());

    const QMap<QString, QVariant> settingsAfter = iniValues(settingsShown);
    QMap<QString, QVariant> settingsExpected = settingsBefore;
    for (auto value = settingsWritten.cbegin(); value != settingsWritten.cend(); ++value)
        settingsExpected.insert(value.key(), value.value());
    // Values that Qt stores as text read back as text.
    for (auto value = settingsAfter.cbegin(); value != settingsAfter.cend(); ++value) {
        if (settingsExpected.value(value.key()).type() == QVariant::ByteArray)
            QCOMPARE(value.value().toByteArray(), settingsExpected.value(value.key()).toByteArray());
        else
            QCOMPARE(value.value().toString(), settingsExpected.value(value.key()).toString());
    }
    QCOMPARE(settingsAfter.keys(), settingsExpected.keys());

    QMap<QString, QVariant> sessionExpected = sessionBefore;
    for (auto value = sessionWritten.cbegin(); value != sessionWritten.cend(); ++value)
        sessionExpected.insert(value.key(), value.value());
    const QMap<QString, QVariant> sessionAfter = iniValues(sessionShown);
    QCOMPARE(sessionAfter.keys(), sessionExpected.keys());
    for (auto value = sessionAfter.cbegin(); value != sessionAfter.cend(); ++value)
        QCOMPARE(value.value().toString(), sessionExpected.value(value.key()).toString());

    if (write == "interface cache")
        QCOMPARE(PICrypt::decrypt(cached, RemoteClient::key()).toQByteArray(), QByteArray("new interface"));
    else
        QVERIFY(cached.isEmpty());
    if (write == "bundle")
        QCOMPARE(bundleShown, newBundle);
}

// A shader's file is read only where Qt Quick draws with OpenGL, which the offscreen test screen does not:
// the program runs this again under an X server of its own, where Mesa draws. There a view of the test's
// own reads its shader file (the watch would see it), while a form's shader aimed at the settings file
// reads nothing of the panel's.
void TestFormPanelFiles::shaderOfAFormDrawnWithOpenGL()
{
    if (QGuiApplication::platformName() != "xcb") {
        QProcessEnvironment openGL;
        openGL.insert("QT_QUICK_BACKEND", QString());
        QByteArray output;
        QVERIFY2(xServer.runRow("shaderOfAFormDrawnWithOpenGL", openGL, output), output.constData());
        return;
    }
    const QString shader = QDir::homePath() + "/shaders/plain.frag";
    QVERIFY(writeFile(shader, "void main() { gl_FragColor = vec4(1.0); }\n"));
    const QString qml = "ShaderEffect { id: s; width: 8; height: 8; Component.onCompleted: s.fragmentShader = %1 }";
    {
        FileOpenWatch shaders(QFileInfo(shader).absolutePath());
        QVERIFY(shaders.isWatching());
        const QString rcc = sources.filePath("own.rcc");
        QVERIFY(writeFile(rcc, bundle(formQml(QString(), withAddress(qml, "file://" + shader, shader)))));
        QVERIFY(QResource::registerResource(rcc));
        // Also when a check fails: a bundle left registered would stand in front of the next one.
        const auto unregister = qScopeGuard([&rcc] { QResource::unregisterResource(rcc); });
        QQuickWidget view(QUrl("qrc:/main.qml"));
        view.show();
        QCOMPARE(view.status(), QQuickWidget::Ready);
        QStringList opened;
        QTRY_VERIFY((opened += shaders.opened()).contains("plain.frag"));
    }
    const QByteArray rcc = bundle(formQml(QString(), withAddress(qml, "file://" + panelSettingsFile(), QString())));
    ZVMainWindow window;
    window.show();
    window.receivedRCC(rcc);
    PanelFilesWatch watch;
    QVERIFY(watch.isWatching());
    QVERIFY(window.receivedUI(qmlViewForm()));
    QObject* root = window.findChild<QQuickWidget*>("formView")->rootObject();
    QVERIFY(root);
    QTRY_VERIFY(root->property("settled").toBool());
    QVERIFY(!window.findChild<QQuickWidget*>("formView")->grabFramebuffer().isNull());
    QTest::qWait(300);
    window.disconnected();
    const QStringList touched = watch.touched();
    QVERIFY2(touched.isEmpty(), qPrintable(touched.join(' ')));
    QCOMPARE(watch.changed(), QStringList());
}

int main(int argc, char** argv)
{
    // QML views render without OpenGL on the test screen, unless the environment names a way to draw.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    TestFormPanelFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_form_panel_files.moc"
