#pragma once

#include "ControlPeer.h"
#include "ZVUISync.h"
#include "ZV_packets.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Plays a whole control server on a ControlPeer: answers the panel's server-record request, checks its
// access key, serves a resource bundle and a form (or restore orders when the panel's cache digests
// match), replays the panel's object events on its own copy of the form with the synchroniser's server
// half and sends the resulting property diffs back, and sends the form's own changes on a schedule. On a
// graphics connection it streams points for the variables asked for and then marks each done; it answers
// the requests for the update package's name and for the package.
// Create and drive it on the Qt main thread, where its form lives; the protocol answers run on the
// peer's threads. Hooks send what a broken or hostile server sends.
class PeerServer : public QObject, public PIObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;

    // Where one connection of the peer stands.
    struct Session {
        bool identified = false;
        PacketIdentification identification;
        std::vector<PIString> keys; // every key probed, in order
        bool accepted = false;
        bool ready = false; // TypeReady came after the key was accepted
        bool served = false; // the interface went out, whether or not the panel stayed
        bool live = false; // the interface went out and the session is open: it gets diffs
        bool restoredRcc = false; // the bundle went out as a restore order
        bool restoredUi = false; // the form went out as a restore order
        bool closed = false;
        bool graphicsReady = false; // TypeReady came on a connection identified as graphics
        std::vector<PIStringList> graphicsRequests; // the names of every TypeGraphicsRequest, in order
        int packageNameRequests = 0;
        int packageRequests = 0;
    };

    struct ObjectEvent {
        int session = 0;
        QByteArray bytes;
        Clock::time_point arrived;
    };

    struct SentDiff {
        QByteArray bytes;
        Clock::time_point sent;
    };

    explicit PeerServer(ControlPeer& peer);
    ~PeerServer() override;

    // The key a panel must probe to be accepted; the empty key until set.
    void setKey(const PIString& key);
    // The interface handed out: a bundle in Qt's binary resource format and a form's .ui text. The form is
    // built here too, as the server's own copy; false when it cannot be built (it is served all the same).
    bool setInterface(const QByteArray& rcc, const QByteArray& ui);
    // The sample form of tests/peer/forms and its bundle.
    static QByteArray sampleBundle();
    static QByteArray sampleForm();
    // A form of plots only, for the same bundle: one variable on two plots, one plot showing a variable on
    // two curves.
    static QByteArray plotsForm();
    // Restore orders whatever digests the panel reports, as a server that takes the panel's cache for
    // granted does.
    void setAlwaysRestore(bool on);
    // How one kind of answer goes out: after delayMs, then, with bytesPerPiece above 0, that many bytes of
    // its frame at a time with pauseMs after each piece (pauses under the keep-alive period, whose packets
    // would cut into the frame), as a slow link or a server that drips it. A piece never goes to a closed
    // connection.
    struct Pacing {
        int delayMs = 0;
        int bytesPerPiece = 0;
        int pauseMs = 0;
    };
    // Paces the answers of that type: the server record, the key verdict, the acceptance, the bundle or the
    // form and their restore orders, the catch-up diff, and the package's name. Once one type is paced,
    // every one of these answers goes out in order from the sending thread.
    void setAnswerPacing(int32_t type, Pacing pacing);
    // Period of the diffs of the form's own changes; 0 (the default) sends them only on sendChanges().
    void setDiffPeriod(int ms);

    // What a graphics request gets for each variable it names, in the request's order: pointsPerVariable
    // points (x = 0, 1, ...; y = graphicValue) in batches of batchSize, then TypeGraphicDone unless
    // markDone is false. By default 20 points in batches of 10, marked done, as fast as they go out; with
    // pointsPerSecond above 0, paced at that many points a second over all the names, as a server that
    // samples while it sends.
    void setGraphicsStream(int pointsPerVariable, int batchSize, bool markDone = true, int pointsPerSecond = 0);

    // Floods: from the moment an interface connection's interface went out, count packets at perSecond
    // (none by default). A flooded connection keeps whatever the panel does not take yet, however much, so
    // that the panel alone decides how fast it reads. Diffs each set the text of the form's line edit
    // floodTarget to their sequence number from 0, filled with blanks to textSize characters; restore orders
    // are TypeRestoreUi. The diffs go first when both are set.
    void setDiffFlood(int count, int perSecond, int textSize);
    void setRestoreFlood(int count, int perSecond);
    static constexpr const char* floodTarget = "editNote";
    // The sequence number a flood diff wrote into the text; -1 for any other text.
    static int floodSequence(const QString& text);
    // The y value streamed for the variable at x.
    static double graphicValue(const PIString& name, uint64_t x);
    static PIByteArray graphicDataPacket(const PIString& name,
                                         const QVector<ZV_Designer::PacketGraphicData::Point>& points);
    static PIByteArray graphicDonePacket(const PIString& name);

    // The update package that the server holds: its file name as sent (empty: none) and its contents.
    void setPackage(const PIString& name, const QByteArray& data);
    // Off, requests for the package's name and for the package are counted but not answered, so that a test
    // sends its own answers. On by default.
    void setAnswerPackageRequests(bool on);
    // The package goes out in that many pieces with a pause after each, so that a download takes a while;
    // 1 piece (the default) sends it at once.
    void setPackagePacing(int pieces, int pauseMs);

    // The server's copy of the form, null without one.
    QWidget* form() const { return ownForm.get(); }
    template <typename T>
    T* widget(const char* name) const
    {
        return ownForm ? ownForm->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    ZVUISync& formSync() { return sync; }

    // A default record for a session that never sent anything.
    Session session(int index) const;
    // The sessions identified in the role (ZV_Server::ClientRole), in the order they opened.
    std::vector<int> sessionsOfRole(int role) const;
    int liveSessionCount() const;
    std::vector<ObjectEvent> objectEvents() const;
    std::vector<SentDiff> sentDiffs() const;
    // Blocks the calling thread: never call it on the main thread while a panel there must answer.
    bool waitForObjectEvents(int count, int timeoutMs) const;

    // Sends the form's changes since the last diff to every live session; returns the diff sent, or an
    // empty array when nothing changed.
    QByteArray sendChanges();
    void sendDiff(const QByteArray& diff);
    void sendToLive(const PIByteArray& packet);

    // A packet: the int32 type, then the body.
    static PIByteArray packet(int32_t type, const PIByteArray& body = PIByteArray());
    static PIByteArray packet(int32_t type, const QByteArray& body);
    void sendTo(int session, const PIByteArray& packet);
    // A whole frame enciphered under another key: the panel's frame layer cannot open it.
    void sendUnderKey(int session, const PIByteArray& packet, const PIByteArray& key);
    // A frame whose size random bytes do not decipher under any key.
    void sendGarbageFrame(int session, int size);
    // A TypeUiData body whose length field claims claimedSize bytes and whose stream inflates to
    // actualSize zero bytes.
    static QByteArray oversizedForm(quint32 claimedSize, int actualSize);

signals:
    // An object event was replayed on the form (main thread), before its diff went out.
    void objectEventReplayed(int session, QByteArray event);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void packetArrived(int session, PIByteArray packet);
    void sessionEnded(int session);
    // Long sends (point streams, packages) go out from a thread of their own, in the order they were asked
    // for, so that the session's reading thread, which also writes out what the socket did not take at
    // once, stays free.
    void sendLater(std::function<void()> task);
    // On the sender's thread: waits until the time; false when the server is going.
    bool pauseUntil(Clock::time_point due);
    void streamGraphics(int session, const PIStringList& names);
    // Main thread: starts the floods set for a connection whose interface went out.
    void startFloods(int session);
    void flood(int session, int count, int perSecond, const std::function<PIByteArray(int)>& packetOf);
    void sendPackage(int session);
    // An answer of the handshake or the interface, paced as set for its type.
    void answer(int session, const PIByteArray& packet);
    // On the sender's thread.
    void sendPacedAnswer(int session, const PIByteArray& packet, Pacing pacing);
    // Main thread.
    void serveInterface(int session);
    void replay(int session, const QByteArray& event);
    std::vector<int> liveSessions() const;

    ControlPeer& peer;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    PIString key;
    bool alwaysRestore = false;
    int graphicsPoints = 20;
    int graphicsBatch = 10;
    bool graphicsDone = true;
    int graphicsRate = 0;
    int diffFloodCount = 0;
    int diffFloodRate = 0;
    int diffFloodSize = 0;
    int restoreFloodCount = 0;
    int restoreFloodRate = 0;
    PIString packageName;
    QByteArray packageData;
    bool answerPackageRequests = true;
    int packagePieces = 1;
    int packagePauseMs = 0;
    std::map<int32_t, Pacing> answerPacing;
    QByteArray rcc;
    QByteArray ui;
    std::map<int, Session> sessions;
    std::vector<ObjectEvent> events;
    std::vector<SentDiff> diffs;

    std::mutex senderMutex;
    std::condition_variable senderWake;
    std::deque<std::function<void()>> sendTasks;
    bool senderStopping = false;
    std::thread sender;

    // Main thread only.
    std::unique_ptr<QWidget> ownForm;
    ZVUISync sync;
    int diffTimerId = 0;
};
