#pragma once

#include "PIByteArray.h"
#include "PIObject.h"
#include "PIString.h"
#include "ZVUISync.h"
#include "ZV_channel_bridge.h"
#include "ZV_client_channel.h"
#include "ZV_form_check.h"
#include "ZV_form_verdicts.h"
#include "ZV_keystore.h"
#include "ZV_packages.h"
#include "ZV_settings.h"
#include "ZV_structs.h"
#include "ZV_test_access.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>

class ZVMainWindow;

// The panel's session with one control server: it lists discovered servers, connects, identifies the
// panel with the digests of its cached interface, checks the server's version, proves the access key,
// restores or fetches the interface, forwards object events and applies property diffs, and tears the
// session down when the connection drops. The channels raise their events on the base layer's threads;
// each channel's bridge queues them and runs them one at a time on the Qt main thread. A form new to the
// panel is tried by the form checker before the window builds it; meanwhile the packets behind it wait.
class RemoteClient : public QObject, public PIObject {
    Q_OBJECT
public:
    // The largest form taken, uncompressed; a larger one fails as one that does not decompress.
    static constexpr int maxFormSize = 32 << 20;
    // How long the server has for each answer the panel waits for before the interface comes: its record,
    // the key's verdict, its acceptance and the start of the interface (for a panel older than the server:
    // the update package's name and the start of the package). A round trip on a slow link and a busy
    // server's answer take a second or two; an answer not there in time ends the connection as a failed one.
    static constexpr int stepDeadlineMs = 10000;

    // Builds the whole session object for the window, which must outlive it. Discovery starts with start().
    explicit RemoteClient(ZVMainWindow* window);
    ~RemoteClient() override;

    const char* className() const override { return "RemoteClient"; }

    // Opens the interface connection to the address, on the session port. An empty address does nothing;
    // without force a connection that is up or being opened is left alone, with force it is dropped first.
    void connect(const PIString& address, bool force);
    // Checks the connected server's version, then sends the key it accepted last (an empty one if none).
    void keyProbe();
    // Ends discovery reception and both connections; the channels' ticks go on.
    void stop();
    // The 20-byte SHA-1 digest of the text's UTF-8 bytes: the key store's index of a server description.
    static QByteArray stringHash(const QString& text);
    // Shows the text on the window (which lets pending events run) and emits statusChanged.
    void setStatus(QString text);
    // The time each answer before the interface has, in milliseconds; stepDeadlineMs unless set.
    void setStepDeadline(int ms) { stepTimer.setInterval(ms); }
    int stepDeadline() const { return stepTimer.interval(); }

    // The interface cache: the key, derived from the cache pass phrase setting at first use and kept for
    // the process; the deciphered entry, a null array when its file cannot be opened and an empty one
    // when it does not decipher; and the entry's file replaced by the data enciphered under the key.
    static const PIByteArray& key();
    // A file larger than maxSize (when given) reads as one that cannot be opened.
    static QByteArray restoreData(const QString& type, qint64 maxSize = -1);
    static void cacheData(const QByteArray& data, const QString& type);

    // The form checker, and the limits of its trials (their bundle, page and resolution are the window's at
    // each trial), which a test may set; and the forms that passed, as kept in the interface cache's folder.
    FormCheck& formCheck() { return checker; }
    FormTrial& formTrial() { return trialLimits; }
    const FormVerdicts& formVerdicts() const { return verdicts; }

    // Resets the shown form's plots and asks the server, on the graphics connection, for the form's
    // variables; nothing without a form, a graphics connection that has identified, or the form's objects.
    void sendGraphicsRequest();

    // The update's steps: the server's file name for the package, and the package itself. Each is taken
    // only as the answer to the request sent before it. Of a name, only the part after its last "/" is
    // joined to the package folder.
    void packageNameReceived(const PIString& name);
    void packageReceived(const ZVPackages::Package& package);

    // The bridges of the interface and the graphics connection, for their queues.
    const ZVChannelBridge& interfaceBridge() const { return interfaceLink; }
    const ZVChannelBridge& graphicsBridge() const { return graphicsLink; }

    // Handlers of the interface channel's events, queued and run on the main thread.
    void tcpConnectedP();
    void tcpDisconnectedP();
    void tcpReceiveEvent(PIByteArray data);
    void broadcastReceiveEvent(PIByteArray data);
    void addressesChangedEvent();

    // Handlers of the graphics channel's events: identification, then points and completion reports for
    // the shown form's plots. A lost graphics connection leaves the session alone.
    void grTcpConnectedP();
    void grTcpDisconnectedP();
    void grTcpReceiveEvent(PIByteArray data);

public slots:
    // Starts discovery reception; one request goes out at once.
    void start();
    void reconnect();
    // The shown form and its objects, handed to the synchroniser; a form opens the graphics connection
    // (when it is not open yet) and asks for the form's variables. A null form and an empty list reset the
    // synchroniser and dial nothing.
    void setForm(QObject* f, QObjectList ol);
    // Sends the key the operator typed, whatever the session's state.
    void keyProbe(QString key);
    void connectRequest(QString ip, bool force);
    // Drops both connections; the teardown follows when the channel reports the connection lost.
    void disconnectRequest();
    // Asks the server for the name of its update package; nothing while the panel is not connected.
    void packageRequest();
    // Stops pumping and both channels: the process is ending.
    void exited();

signals:
    void tcpConnected(PacketServerInfo server);
    void serverConnected(PacketServerInfo server);
    void packageUpdating();
    void packageNoSuchOnServer();
    void packageExists(QString path);
    void packageDownloadStarted();
    void packageDownloadFinished();
    // A package file is stored in the package folder; forced is true when the operator asked for it.
    void packageReady(QString path, bool forced);
    void statusChanged(QString text);

private slots:
    void objectEvent(QByteArray data);

private:
    friend struct ZVTestAccess<RemoteClient>;

    // The update answer the controller waits for; the server's answers are taken only in their step.
    enum class PackageStep : int { None, Name, Package };
    // What the session waits for before the interface (or the update) comes. Each of the server's answers
    // has the step deadline; the operator, on the key page, has all the time needed. The start of a
    // transfer is waited for within the deadline too, but once its first frame is on its way it goes on for
    // as long as that frame keeps coming.
    enum class Step : int {
        None,
        ServerRecord,
        KeyVerdict,
        Acceptance,
        InterfaceStart,
        PackageName,
        PackageStart,
        Operator
    };

    // One packet on the interface connection: the type, then the body.
    void send(int32_t type, const PIByteArray& body = PIByteArray());
    // One packet on the graphics connection.
    void sendGraphics(int32_t type, const PIByteArray& body = PIByteArray());
    // The file in the package folder for a name the server sent; empty when the name counts as none.
    QString packagePath(const PIString& name) const;
    void serverRecordReceived(const PacketServerInfo& record);
    void keyVerdict(bool accepted);
    void bundleReceived(const QByteArray& bundle);
    void bundleRestored();
    void formReceived(const QByteArray& compressed);
    void formRestored();
    // Hands the form to the form checker, on the registered bundle at that path (none when empty).
    void tryForm(const QByteArray& ui, const QByteArray& digest, const QString& bundlePath);
    // Builds and shows a received form; once shown it is cached, and its digest kept as passed.
    void showReceivedForm(const QByteArray& ui, const QByteArray& digest);
    void formChecked(FormCheck::Verdict verdict, const QString& reason);
    // The session ends: the form on trial and the packets behind it go.
    void dropFormOnTrial();
    // Handles the packets that waited behind a form on trial, until another form goes on trial.
    void releasePacketsBehindForm();
    void handlePacket(const PIByteArray& data);
    void setWindowBundle(const QByteArray& bundle);
    // Waits for the next answer with a fresh deadline; None and Operator wait without one.
    void enterStep(Step next);
    // The interface step's answer came: the transfer goes on without a deadline.
    void interfaceBegun();
    void stepDeadlinePassed();

    ZVMainWindow* window;
    // The window deletes the form when the session ends, without setting another.
    QPointer<QObject> form;
    QString currentKey;
    QString serverName;
    ZVUISync sync;
    ZVChannelBridge interfaceLink;
    ZVChannelBridge graphicsLink;
    ZVClientChannel& channel;
    ZVClientChannel& graphicsChannel;
    PIString lastAddress;
    PIString packageDir;
    PacketServerInfo serverInfo;
    KeyStore keys;
    QByteArray rccData;
    QByteArray uiData;
    // The bundle the window registered last, which the forms after it draw on (empty when it refused it), and
    // its digest once a form needed it.
    QByteArray windowBundle;
    QByteArray windowBundleDigest;
    OwnSettings settings;
    FormCheck checker;
    FormTrial trialLimits;
    FormVerdicts verdicts;
    // The form the checker is trying, its digest, and the packets that came after it, in order. The bridge is
    // held meanwhile, so at most what one of its pumps had taken waits here; the rest waits in its queue.
    QByteArray formOnTrial;
    QByteArray formOnTrialDigest;
    std::deque<PIByteArray> packetsBehindForm;
    // What was left of the step's deadline when a trial began; -1 when none runs.
    int stepTimeLeft = -1;
    bool userPackageRequest = false;
    PackageStep packageStep = PackageStep::None;
    Step step = Step::None;
    QTimer stepTimer;
    // The graphics connection is up and has identified: requests may follow. A connect that completes
    // quickly reads as connected before its handler has run.
    bool graphicsIdentified = false;
    bool keyAccepted = false;
    // Connection attempts begun, and disconnects handled: every attempt ends in exactly one disconnect,
    // so a disconnect handled while a later attempt has begun belongs to an attempt already replaced.
    quint64 attemptsBegun = 0;
    quint64 attemptsEnded = 0;
};
