// The interface a server hands the panel, end to end against the test peer: which forms and bundles the
// panel takes into its cache and reports as its own, and which it refuses, whatever a server sends.
#include "BoxWatch.h"
#include "CheckBundles.h"
#include "FormText.h"
#include "SessionFixture.h"
#include "ZV_base.h"

#include <QLabel>
#include <QtTest>

namespace {

QString cacheFile(const char* entry)
{
    return DOD::userPath(1, entry);
}

PIByteArray digest(const QByteArray& data)
{
    return dataHash(PIByteArray::fromQByteArray(data));
}

} // namespace

class TestRemoteClientInterface : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void formThatCannotBeShownLeavesTheLastGoodOne_data();
    void formThatCannotBeShownLeavesTheLastGoodOne();
    void newFormIsCachedOnlyOnceShown();
    void refusedBundleIsNeitherCachedNorKept();
    void cachedInterfaceThatNoLongerPassesIsForgotten();

private:
    BoxWatch boxes;
};

void TestRemoteClientInterface::initTestCase()
{
    startAsThePanel();
}

void TestRemoteClientInterface::init()
{
    clearPanelFiles();
    boxes.clear();
}

void TestRemoteClientInterface::formThatCannotBeShownLeavesTheLastGoodOne_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("a length field of 2 GiB") << PeerServer::oversizedForm(0x7fff0000u, 1000);
    QTest::newRow("a small length field, 40 MiB inflated") << PeerServer::oversizedForm(1000, 40 << 20);
    QTest::newRow("a length field of 4 GiB") << PeerServer::oversizedForm(0xffffffffu, 10);
    QTest::newRow("no compressed form") << QByteArray("\0\0\0\5hello", 9);
    QTest::newRow("30,000 widgets deep") << qCompress(nestedForm(30000));
    QTest::newRow("100,000 labels side by side") << qCompress(siblingForm(100000));
}

void TestRemoteClientInterface::formThatCannotBeShownLeavesTheLastGoodOne()
{
    QFETCH(QByteArray, body);
    Server server;
    QVERIFY(server.started);
    Panel panel;
    QVERIFY(showForm(panel, server));
    const QByteArray cachedForm = readFile(cacheFile("form_ui"));
    QVERIFY(!cachedForm.isEmpty());

    server->sendTo(0, PeerServer::packet(TypeUiData, body));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{"Can`t load UI!"}, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(server->session(server.interfaceSession(0)).closed, 20000);
    QCOMPARE(readFile(cacheFile("form_ui")), cachedForm);

    // The next connection reports the last form shown, and the server has it restored.
    QVERIFY(showForm(panel, server, 1));
    QCOMPARE(server->session(server.interfaceSession(1)).identification.hashes.uiHash,
             digest(PeerServer::sampleForm()));
    QVERIFY(server->session(server.interfaceSession(1)).restoredUi);
    QVERIFY(panel.window.findChild<QLabel*>("labelState"));
}

// Notes what the cache holds when the widget is first painted.
class FirstPaint : public QObject {
public:
    QByteArray cached;
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            cached = RemoteClient::restoreData("ui");
        }
        return false;
    }
};

void TestRemoteClientInterface::newFormIsCachedOnlyOnceShown()
{
    Server server;
    QVERIFY(server.started);
    Panel panel;
    panel.window.show();
    QVERIFY(showForm(panel, server));
    QCOMPARE(RemoteClient::restoreData("ui"), PeerServer::sampleForm());

    // While the new form is built, and when it is first painted, the cache still holds the one shown before
    // it: a form that brought the panel down there would not be restored on the next connection.
    QByteArray cachedWhileBuilt;
    FirstPaint firstPaint;
    connect(&panel.window, &ZVMainWindow::formLoaded, this, [&](QObject* form) {
        cachedWhileBuilt = RemoteClient::restoreData("ui");
        form->installEventFilter(&firstPaint);
    });
    server->sendTo(0, PeerServer::packet(TypeUiData, qCompress(PeerServer::plotsForm())));
    QTRY_COMPARE_WITH_TIMEOUT(RemoteClient::restoreData("ui"), PeerServer::plotsForm(), 20000);
    QCOMPARE(cachedWhileBuilt, PeerServer::sampleForm());
    QVERIFY(firstPaint.painted);
    QCOMPARE(firstPaint.cached, PeerServer::sampleForm());
}

void TestRemoteClientInterface::refusedBundleIsNeitherCachedNorKept()
{
    // Made before a form is shown: the window's file guard then keeps the test's folders out of reach.
    const QByteArray declaring = bundleDeclaring(0x7ff00000u);
    Server server;
    QVERIFY(server.started);
    Panel panel;
    QVERIFY(showForm(panel, server));
    const QByteArray cachedBundle = readFile(cacheFile("form_rcc"));
    QVERIFY(!cachedBundle.isEmpty());

    // A bundle whose compressed file declares 2047 MiB, then a form that shows that file as a picture.
    server->sendTo(0, PeerServer::packet(TypeRccData, declaring));
    server->sendTo(0,
                   PeerServer::packet(TypeUiData,
                                      qCompress(form(item("QLabel", "picture",
                                                          "<property name=\"pixmap\"><pixmap>"
                                                          ":/long.txt</pixmap></property>")))));
    QTRY_VERIFY_WITH_TIMEOUT(panel.window.findChild<QLabel*>("picture"), 20000);
    QVERIFY(panel.window.findChild<QLabel*>("picture")->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(readFile(cacheFile("form_rcc")), cachedBundle);

    // The next connection reports the last good bundle as the panel's.
    panel.client.disconnectRequest();
    QTRY_VERIFY_WITH_TIMEOUT(server->session(server.interfaceSession(0)).closed, 20000);
    QVERIFY(goLive(panel, server, 1));
    QCOMPARE(server->session(server.interfaceSession(1)).identification.hashes.rccHash,
             digest(PeerServer::sampleBundle()));
    QVERIFY(server->session(server.interfaceSession(1)).restoredRcc);
    QCOMPARE(boxes.texts(), QStringList());
}

void TestRemoteClientInterface::cachedInterfaceThatNoLongerPassesIsForgotten()
{
    // What a panel before the bounds and the bundle's size check may have kept.
    RemoteClient::cacheData(nestedForm(30000), "ui");
    RemoteClient::cacheData(bundleDeclaring(0x7ff00000u), "rcc");
    Server server;
    QVERIFY(server.started);
    server->setAlwaysRestore(true);
    Panel panel;
    QVERIFY(goServed(panel, server, 0));
    QVERIFY(server->session(server.interfaceSession(0)).restoredUi
            && server->session(server.interfaceSession(0)).restoredRcc);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{"Can`t load UI!"}, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(server->session(server.interfaceSession(0)).closed, 20000);
    QVERIFY(RemoteClient::restoreData("ui").isEmpty());
    QVERIFY(RemoteClient::restoreData("rcc").isEmpty());

    // The next connection asks for the whole interface again.
    server->setAlwaysRestore(false);
    QVERIFY(showForm(panel, server, 1));
    QCOMPARE(server->session(server.interfaceSession(1)).identification.hashes.uiHash, digest(QByteArray()));
    QCOMPARE(server->session(server.interfaceSession(1)).identification.hashes.rccHash, digest(QByteArray()));
    QCOMPARE(RemoteClient::restoreData("ui"), PeerServer::sampleForm());
    QCOMPARE(RemoteClient::restoreData("rcc"), PeerServer::sampleBundle());
}

QTEST_MAIN(TestRemoteClientInterface)
#include "tst_remoteclient_interface.moc"
