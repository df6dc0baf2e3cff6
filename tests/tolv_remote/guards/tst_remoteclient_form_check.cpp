// A form new to the panel through the whole session against the test peer: the form checker tries it before
// the window builds it, a refused form ends the session as one that cannot be built while the panel goes on,
// a form that passed is kept and not tried again, the packets behind a form on trial wait and come in order,
// and a checker that cannot be run is told rather than trusted or passed over.
#include "BoxWatch.h"
#include "CheckBundles.h"
#include "FormText.h"
#include "PICrypt.h"
#include "SanitizerBuild.h"
#include "SessionFixture.h"
#include "SyncWire.h"
#include "TempFiles.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

template <>
struct ZVTestAccess<RemoteClient> {
    // The bytes of the packets that wait behind a form on trial, in the controller's hands.
    static long long bytesBehindForm(const RemoteClient& client)
    {
        long long bytes = 0;
        for (const PIByteArray& packet : client.packetsBehindForm)
            bytes += packet.size();
        return bytes;
    }
};

namespace {

const QString refusedText = "Can`t load UI!";
const QString notCheckedText = "Can`t check UI!\nThe form checker does not start.";
const QString checkingStatus = "Checking interface ...";

QString cacheFile(const char* entry)
{
    return DOD::userPath(1, entry);
}

// A second form for the sample's server: the line edit the diffs below write to, and a label of its own.
QByteArray secondForm()
{
    return form(item("QLineEdit", PeerServer::floodTarget) + item("QLabel", "secondMark"));
}

// The diff that writes the sequence number n, filled to size characters, into the form's line edit.
QByteArray sequenceDiff(int n, int size)
{
    QLineEdit target;
    target.setObjectName(PeerServer::floodTarget);
    return diffOf({{&target, properties({{"text", QString::number(n).leftJustified(size, ' ')}})}});
}

QByteArray digestWithSampleBundle(const QByteArray& text)
{
    return FormVerdicts::digestOf(text, FormVerdicts::digestOfBytes(PeerServer::sampleBundle()));
}

FormVerdicts storedVerdicts()
{
    return FormVerdicts::decode(RemoteClient::restoreData("verdicts"));
}

// The longest the event loop went without running a 20 ms timer while it lives.
class LoopGaps {
public:
    LoopGaps()
    {
        clock.start();
        QObject::connect(&tick, &QTimer::timeout, [this] { longest = qMax(longest, clock.restart()); });
        tick.start(20);
    }
    qint64 longestMs() const { return longest; }

private:
    QTimer tick;
    QElapsedTimer clock;
    qint64 longest = 0;
};

} // namespace

class TestRemoteClientFormCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void refusedFormEndsTheSessionAndThePanelGoesOn_data();
    void refusedFormEndsTheSessionAndThePanelGoesOn();
    void checkerThatCannotBeRunIsToldAndBuildsNothing();
    void passedFormIsKeptWithItsBundleAndNotTriedAgain();
    void damagedVerdictsAreForgotten_data();
    void damagedVerdictsAreForgotten();
    void packetsBehindAFormOnTrialWaitAndComeInOrder();
    void stepDeadlineWaitsWhileAFormIsTried();

private:
    QTemporaryDir scratch;
    // Written before any form is shown: the panel's file guard then holds the test's files out of reach.
    // A checker that starts the real one after a pause, so that whatever comes after the form arrives while
    // it is tried; and one that never ends by itself.
    QString slowChecker;
    QString endlessChecker;
    QString missingChecker;
    BoxWatch boxes;
};

void TestRemoteClientFormCheck::initTestCase()
{
    startAsThePanel();
    QVERIFY(scratch.isValid());
    slowChecker = scratch.filePath("slow_checker");
    QVERIFY(writeScript(slowChecker, QByteArray("sleep 1.5\nexec ") + ZV_FORM_CHECK + " \"$@\"\n"));
    endlessChecker = scratch.filePath("endless_checker");
    QVERIFY(writeScript(endlessChecker, "exec sleep 60\n"));
    missingChecker = scratch.filePath("missing/tolv_form_check");
}

void TestRemoteClientFormCheck::init()
{
    clearPanelFiles();
    boxes.clear();
}

void TestRemoteClientFormCheck::refusedFormEndsTheSessionAndThePanelGoesOn_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("endless"); // the checker that never ends, else the one beside the panel
    QTest::addColumn<int>("dataMiB");
    QTest::addColumn<int>("wallSeconds");
    // Qt's form reader would recurse once an element: the checker's build refuses it.
    QTest::newRow("30,000 widgets deep") << nestedForm(30000) << false << FormTrial::defaultDataMiB
                                         << FormTrial::defaultWallSeconds;
    // The sample form with its QML view takes some 70 MiB in the checker; a comment makes it new.
    if (!sanitizerBuild)
        QTest::newRow("a checker past its memory limit") << PeerServer::sampleForm() + "<!-- again -->\n"
                                                         << false << 32 << 5;
    QTest::newRow("a checker that does not end") << secondForm() << true << FormTrial::defaultDataMiB << 1;
}

void TestRemoteClientFormCheck::refusedFormEndsTheSessionAndThePanelGoesOn()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, endless);
    QFETCH(int, dataMiB);
    QFETCH(int, wallSeconds);
    Server server;
    QVERIFY(server.started);
    Panel panel;
    QVERIFY(showForm(panel, server));
    const QByteArray cachedForm = readFile(cacheFile("form_ui"));
    QVERIFY(!cachedForm.isEmpty());

    const QString besideThePanel = panel.client.formCheck().program();
    if (endless)
        panel.client.formCheck().setProgram(endlessChecker);
    panel.client.formTrial().dataMiB = dataMiB;
    panel.client.formTrial().wallSeconds = wallSeconds;
    QSignalSpy statuses(&panel.client, &RemoteClient::statusChanged);
    {
        // The panel's event loop runs on while the form is tried.
        LoopGaps gaps;
        server->sendTo(0, PeerServer::packet(TypeUiData, qCompress(text)));
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{refusedText}, 60000);
        QVERIFY2(gaps.longestMs() < 1000, qPrintable(QString::number(gaps.longestMs())));
    }
    QVERIFY(statuses.contains(QVariantList{checkingStatus}));
    QTRY_VERIFY_WITH_TIMEOUT(server->session(server.interfaceSession(0)).closed, 20000);
    QVERIFY(!panel.window.findChild<QTableWidget*>("table"));
    QVERIFY(!panel.window.findChild<QLabel*>("secondMark"));
    // Neither cached nor kept as passed.
    QCOMPARE(readFile(cacheFile("form_ui")), cachedForm);
    QVERIFY(!panel.client.formVerdicts().hasPassed(digestWithSampleBundle(text)));
    QCOMPARE(storedVerdicts().count(), 1);

    // The panel answers the next connection with the form it showed last.
    panel.client.formCheck().setProgram(besideThePanel);
    QVERIFY(showForm(panel, server, 1));
    QVERIFY(server->session(server.interfaceSession(1)).restoredUi);
    QVERIFY(panel.window.findChild<QLabel*>("labelState"));
    QCOMPARE(boxes.texts(), QStringList{refusedText});
}

void TestRemoteClientFormCheck::checkerThatCannotBeRunIsToldAndBuildsNothing()
{
    Server server;
    QVERIFY(server.started);
    Panel panel;
    const QString besideThePanel = panel.client.formCheck().program();
    panel.client.formCheck().setProgram(missingChecker);
    QVERIFY(goServed(panel, server, 0));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{notCheckedText}, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(server->session(server.interfaceSession(0)).closed, 20000);
    QVERIFY(panel.page() != Panel::PageForm);
    QVERIFY(!panel.window.findChild<QLabel*>("labelState"));
    QVERIFY(RemoteClient::restoreData("ui").isEmpty());
    QCOMPARE(panel.client.formVerdicts().count(), 0);

    // With its checker back the panel tries the form and shows it.
    panel.client.formCheck().setProgram(besideThePanel);
    QVERIFY(showForm(panel, server, 1));
    QCOMPARE(panel.client.formVerdicts().count(), 1);
    QCOMPARE(boxes.texts(), QStringList{notCheckedText});
}

void TestRemoteClientFormCheck::passedFormIsKeptWithItsBundleAndNotTriedAgain()
{
    const QByteArray digest = digestWithSampleBundle(PeerServer::sampleForm());
    {
        Server server;
        QVERIFY(server.started);
        Panel panel;
        QSignalSpy statuses(&panel.client, &RemoteClient::statusChanged);
        QVERIFY(showForm(panel, server));
        QVERIFY(statuses.contains(QVariantList{checkingStatus}));
        QVERIFY(panel.client.formVerdicts().hasPassed(digest));
    }
    // Kept beside the interface cache, enciphered, the owner's alone.
    const QFileInfo file(cacheFile("form_verdicts"));
    QVERIFY(file.exists());
    QCOMPARE(fileMode(file.filePath()), 0600);
    QVERIFY(!readFile(file.filePath()).contains(digest));
    QVERIFY(storedVerdicts().hasPassed(digest));

    // The next start: without its form cached (another server's shown since), the server sends the form
    // again, and the panel shows it without a trial: its checker is missing.
    QVERIFY(QFile::remove(cacheFile("form_ui")));
    {
        Server server;
        QVERIFY(server.started);
        Panel panel;
        panel.client.formCheck().setProgram(missingChecker);
        QSignalSpy statuses(&panel.client, &RemoteClient::statusChanged);
        QVERIFY(showForm(panel, server));
        QVERIFY(!server->session(server.interfaceSession(0)).restoredUi);
        QVERIFY(!statuses.contains(QVariantList{checkingStatus}));
        // A form restored from the cache was shown before: no trial either.
        QVERIFY(showForm(panel, server, 1));
        QVERIFY(server->session(server.interfaceSession(1)).restoredUi);
        QVERIFY(!statuses.contains(QVariantList{checkingStatus}));
    }
    QCOMPARE(boxes.texts(), QStringList());

    // The same form with other pictures is another trial.
    QVERIFY(QFile::remove(cacheFile("form_ui")));
    {
        Server server;
        QVERIFY(server.started);
        QByteArray otherBundle =
            compiledBundle({{"sample/icons/pump.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"}});
        QVERIFY(!otherBundle.isEmpty());
        server->setInterface(otherBundle, PeerServer::sampleForm());
        Panel panel;
        panel.client.formCheck().setProgram(missingChecker);
        QVERIFY(goServed(panel, server, 0));
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{notCheckedText}, 20000);
    }
}

void TestRemoteClientFormCheck::damagedVerdictsAreForgotten_data()
{
    QTest::addColumn<QByteArray>("stored");
    FormVerdicts passed;
    passed.addPassed(digestWithSampleBundle(PeerServer::sampleForm()));
    const PIByteArray key = RemoteClient::key();
    QTest::newRow("not enciphered") << passed.encode();
    QTest::newRow("enciphered under another key")
        << PICrypt::crypt(PIByteArray::fromQByteArray(passed.encode()), PICrypt::hash("other")).toQByteArray();
    // Padded past the bound of a stored set.
    QTest::newRow("larger than a set can be")
        << PICrypt::crypt(PIByteArray::fromQByteArray(passed.encode() + QByteArray(1 << 20, '\0')), key).toQByteArray();
}

void TestRemoteClientFormCheck::damagedVerdictsAreForgotten()
{
    QFETCH(QByteArray, stored);
    QVERIFY(writeFile(cacheFile("form_verdicts"), stored));
    Server server;
    QVERIFY(server.started);
    Panel panel;
    QCOMPARE(panel.client.formVerdicts().count(), 0);
    // The form is tried again, and the set written anew.
    QSignalSpy statuses(&panel.client, &RemoteClient::statusChanged);
    QVERIFY(showForm(panel, server));
    QVERIFY(statuses.contains(QVariantList{checkingStatus}));
    QVERIFY(storedVerdicts().hasPassed(digestWithSampleBundle(PeerServer::sampleForm())));
}

void TestRemoteClientFormCheck::packetsBehindAFormOnTrialWaitAndComeInOrder()
{
    // More behind the form than the connection's queue takes before it stops reading: 16 MB.
    const int diffs = 2000;
    const int textSize = 4000;
    Server server;
    QVERIFY(server.started);
    Panel panel;
    QVERIFY(showForm(panel, server));
    panel.client.formCheck().setProgram(slowChecker);

    // Every diff applied to the new form, from the moment it is built; and every form built.
    QList<int> sequence;
    QStringList built;
    connect(&panel.window, &ZVMainWindow::formLoaded, this, [&](QObject* shown) {
        built << (shown->findChild<QLabel*>("secondMark") ? "second" : "other");
        if (built.size() > 1)
            return;
        connect(shown->findChild<QLineEdit*>(PeerServer::floodTarget), &QLineEdit::textChanged, this,
                [&](const QString& text) { sequence << PeerServer::floodSequence(text); });
    });
    // All of it goes out before the trial can end: the form, the diffs, then an order to show the form
    // cached last, which by then must be the new one.
    // What waits, in the connection's queue and in the controller's hands, at every turn of the event loop.
    long long mostWaiting = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        mostWaiting = qMax(mostWaiting,
                           panel.client.interfaceBridge().queuedEventsLevel().bytes
                               + ZVTestAccess<RemoteClient>::bytesBehindForm(panel.client));
    });
    watch.start(5);
    server.peer->session(0)->keepUnsent();
    server->sendTo(0, PeerServer::packet(TypeUiData, qCompress(secondForm())));
    for (int n = 0; n < diffs; ++n)
        server->sendTo(0, PeerServer::packet(TypePropertyDiff, sequenceDiff(n, textSize)));
    server->sendTo(0, PeerServer::packet(TypeRestoreUi));

    QTRY_COMPARE_WITH_TIMEOUT(built.size(), 2, 60000);
    QCOMPARE(built, (QStringList{"second", "second"}));
    QCOMPARE(sequence.size(), diffs);
    for (int n = 0; n < diffs; ++n)
        QCOMPARE(sequence.at(n), n);
    QVERIFY(panel.window.findChild<QLabel*>("secondMark"));
    // While they waited, the connection was not read past its queue's bound (and what one read brings).
    QVERIFY2(mostWaiting < ZVChannelBridge::pauseLevel.bytes + 2 * ZVChannelBridge::readBudgetBytes,
             qPrintable(QString::number(mostWaiting)));
    QVERIFY(!server->session(server.interfaceSession(0)).closed);
    QCOMPARE(boxes.texts(), QStringList());
}

void TestRemoteClientFormCheck::stepDeadlineWaitsWhileAFormIsTried()
{
    // The server sends a form while the panel waits for its key's verdict, which comes well within the
    // deadline but behind the form; the trial outlasts the deadline.
    Server server;
    QVERIFY(server.started);
    server->setAnswerPacing(TypeKeyVerdict, {300, 0, 0});
    Panel panel;
    panel.client.setStepDeadline(600);
    panel.client.formCheck().setProgram(slowChecker);
    panel.client.connectRequest("127.0.0.1", true);
    QTRY_VERIFY_WITH_TIMEOUT(!server.packets(server.interfaceSession(0), TypeKeyProbe).empty(), 20000);
    server->sendTo(server.interfaceSession(0), PeerServer::packet(TypeUiData, qCompress(secondForm())));

    // The session goes on to the server's own interface.
    QTRY_VERIFY_WITH_TIMEOUT(panel.window.findChild<QLabel*>("labelState"), 30000);
    QVERIFY(server->session(server.interfaceSession(0)).ready);
    QVERIFY(!server->session(server.interfaceSession(0)).closed);
    QCOMPARE(server.interfaceSessionCount(), 1);
    QCOMPARE(boxes.texts(), QStringList());
}

QTEST_MAIN(TestRemoteClientFormCheck)
#include "tst_remoteclient_form_check.moc"
