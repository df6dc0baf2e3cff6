/*
 * Runs the server side of the panel protocol on a ControlPeer. packetArrived runs on the peer's
 * threads and records per-session state under mutex. It answers short packets at once, queues long
 * or paced sends for the sender thread through sendLater, and hands form work (serving the
 * interface, replaying object events) to the Qt main thread by queued invocation. The sender
 * thread runs its tasks one at a time in the order queued. Its pauses end early once the
 * destructor sets senderStopping. The form copy and sync are used from the main thread only.
 */
#include "PeerServer.h"

#include "PICrypt.h"
#include "SyncWire.h"
#include "ZVKUiLoader.h"
#include "ZV_base.h"
#include "ZV_packets.h"

#include <QBuffer>
#include <QFile>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace {

// A property diff of no object: the encoding of an empty map.
constexpr int emptyDiffSize = 4;

// A file that cannot be opened gives an empty array, so a missing sample turns into an empty
// bundle or form rather than an error.
QByteArray readFile(const char* path)
{
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

PeerServer::PeerServer(ControlPeer& peer) : peer(peer)
{
    // The thread holds senderMutex except while a task runs, so that sendLater can queue and
    // pauseUntil can wait during a task. A stop request wins over queued work: tasks still queued
    // then are dropped unrun.
    sender = std::thread([this] {
        std::unique_lock<std::mutex> guard(senderMutex);
        for (;;) {
            senderWake.wait(guard, [this] { return senderStopping || !sendTasks.empty(); });
            if (senderStopping)
                return;
            std::function<void()> task = std::move(sendTasks.front());
            sendTasks.pop_front();
            // Unlocked before the task runs because pauseUntil inside the task locks the same
            // non-recursive mutex.
            guard.unlock();
            task();
            guard.lock();
        }
    });
    piConnectU(peer.packetReceived, this, &PeerServer::packetArrived);
    piConnectU(peer.sessionClosed, this, &PeerServer::sessionEnded);
}

PeerServer::~PeerServer()
{
    // The peer's threads call in until here; then the sends under way end, and the form and its
    // synchroniser go last.
    disconnectAll();
    {
        std::lock_guard<std::mutex> guard(senderMutex);
        // Set under senderMutex so that both the idle wait and any pauseUntil in a running task
        // see it, and that task then returns early.
        senderStopping = true;
    }
    senderWake.notify_all();
    sender.join();
    sync.reset();
}

void PeerServer::setKey(const PIString& k)
{
    std::lock_guard<std::mutex> guard(mutex);
    key = k;
}

bool PeerServer::setInterface(const QByteArray& bundle, const QByteArray& formText)
{
    {
        std::lock_guard<std::mutex> guard(mutex);
        rcc = bundle;
        ui = formText;
    }
    // The old copy goes before the new one is built. When loading fails, ownForm stays null, so
    // form() and widget() give null while the stored bundle and text are still served.
    sync.reset();
    ownForm.reset();
    QBuffer buffer;
    buffer.setData(formText);
    buffer.open(QIODevice::ReadOnly);
    // Built as the panel builds it, so that both copies list the same objects in the same order.
    ZVKUiLoader loader;
    ownForm.reset(loader.load(&buffer));
    if (!ownForm)
        return false;
    sync.setObjectList(loader.objects);
    return true;
}

namespace {

// Read together, once: a test that runs the panel in the same process may ask for one first while the
// panel's file guard holds, which keeps the test's own folders out of reach.
struct SampleFiles {
    QByteArray bundle = readFile(ZV_SAMPLE_FORM_RCC);
    QByteArray form = readFile(ZV_SAMPLE_FORM_UI);
    QByteArray plots = readFile(ZV_PLOTS_FORM_UI);
};

const SampleFiles& sampleFiles()
{
    // A function-local static, so the files are read once, on the first call from any of the three
    // accessors, and later calls return those same contents.
    static const SampleFiles files;
    return files;
}

} // namespace

QByteArray PeerServer::sampleBundle()
{
    return sampleFiles().bundle;
}

QByteArray PeerServer::sampleForm()
{
    return sampleFiles().form;
}

QByteArray PeerServer::plotsForm()
{
    return sampleFiles().plots;
}

void PeerServer::setAlwaysRestore(bool on)
{
    std::lock_guard<std::mutex> guard(mutex);
    alwaysRestore = on;
}

void PeerServer::setAnswerPacing(int32_t type, Pacing pacing)
{
    std::lock_guard<std::mutex> guard(mutex);
    answerPacing[type] = pacing;
}

void PeerServer::setDiffPeriod(int ms)
{
    if (diffTimerId)
        killTimer(diffTimerId);
    // The running timer is killed first so at most one diff timer exists. A period of 0 or below
    // leaves the id at 0, which marks no timer for timerEvent.
    diffTimerId = ms > 0 ? startTimer(ms) : 0;
}

void PeerServer::setGraphicsStream(int pointsPerVariable, int batchSize, bool markDone, int pointsPerSecond)
{
    std::lock_guard<std::mutex> guard(mutex);
    graphicsPoints = std::max(0, pointsPerVariable);
    // A batch of at least 1 keeps the batching loop in streamGraphics advancing. A rate of 0 means
    // unpaced.
    graphicsBatch = std::max(1, batchSize);
    graphicsDone = markDone;
    graphicsRate = std::max(0, pointsPerSecond);
}

void PeerServer::setDiffFlood(int count, int perSecond, int textSize)
{
    std::lock_guard<std::mutex> guard(mutex);
    diffFloodCount = std::max(0, count);
    // At least 1 because flood divides by the rate.
    diffFloodRate = std::max(1, perSecond);
    diffFloodSize = std::max(0, textSize);
}

void PeerServer::setRestoreFlood(int count, int perSecond)
{
    std::lock_guard<std::mutex> guard(mutex);
    restoreFloodCount = std::max(0, count);
    restoreFloodRate = std::max(1, perSecond);
}

int PeerServer::floodSequence(const QString& text)
{
    bool ok = false;
    // The number is the text before the first blank: "12   " gives 12, "12" with no blank gives
    // 12, and "abc" or "-3 x" give -1.
    const int n = text.section(' ', 0, 0).toInt(&ok);
    return ok && n >= 0 ? n : -1;
}

double PeerServer::graphicValue(const PIString& name, uint64_t x)
{
    // A level of its own for every name, and a slow wave on it.
    return double(name.hash() % 50) + 10.0 * std::sin(double(x) / 8.0);
}

PIByteArray PeerServer::graphicDataPacket(const PIString& name,
                                          const QVector<ZV_Designer::PacketGraphicData::Point>& points)
{
    ZV_Designer::PacketGraphicData batch;
    batch.name = name;
    batch.points = points;
    PIByteArray body;
    body << batch;
    return packet(TypeGraphicData, body);
}

PIByteArray PeerServer::graphicDonePacket(const PIString& name)
{
    PIByteArray body;
    body << name;
    return packet(TypeGraphicDone, body);
}

void PeerServer::setPackage(const PIString& name, const QByteArray& data)
{
    std::lock_guard<std::mutex> guard(mutex);
    packageName = name;
    packageData = data;
}

void PeerServer::setAnswerPackageRequests(bool on)
{
    std::lock_guard<std::mutex> guard(mutex);
    answerPackageRequests = on;
}

void PeerServer::setPackagePacing(int pieces, int pauseMs)
{
    std::lock_guard<std::mutex> guard(mutex);
    packagePieces = std::max(1, pieces);
    packagePauseMs = std::max(0, pauseMs);
}

PeerServer::Session PeerServer::session(int index) const
{
    std::lock_guard<std::mutex> guard(mutex);
    const auto it = sessions.find(index);
    return it == sessions.end() ? Session() : it->second;
}

std::vector<int> PeerServer::sessionsOfRole(int role) const
{
    std::lock_guard<std::mutex> guard(mutex);
    std::vector<int> found;
    for (const auto& s : sessions)
        if (s.second.identified && s.second.identification.role == role)
            found.push_back(s.first);
    return found;
}

int PeerServer::liveSessionCount() const
{
    return int(liveSessions().size());
}

std::vector<PeerServer::ObjectEvent> PeerServer::objectEvents() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return events;
}

std::vector<PeerServer::SentDiff> PeerServer::sentDiffs() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return diffs;
}

bool PeerServer::waitForObjectEvents(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard(mutex);
    return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return int(events.size()) >= count; });
}

QByteArray PeerServer::sendChanges()
{
    const QByteArray diff = sync.buildDiff(false);
    // A diff of no object carries nothing, so it is neither recorded nor sent and the caller gets
    // an empty array.
    if (diff.size() <= emptyDiffSize)
        return QByteArray();
    sendDiff(diff);
    return diff;
}

void PeerServer::sendDiff(const QByteArray& diff)
{
    const PIByteArray p = packet(TypePropertyDiff, diff);
    {
        std::lock_guard<std::mutex> guard(mutex);
        // Recorded before sending, so sentDiffs lists it even when no session is live.
        diffs.push_back({diff, Clock::now()});
    }
    sendToLive(p);
}

void PeerServer::sendToLive(const PIByteArray& p)
{
    // liveSessions() takes a snapshot under the lock, so the sends run without holding it.
    for (int index : liveSessions())
        sendTo(index, p);
}

PIByteArray PeerServer::packet(int32_t type, const PIByteArray& body)
{
    PIByteArray p;
    p << type;
    p.append(body);
    return p;
}

PIByteArray PeerServer::packet(int32_t type, const QByteArray& body)
{
    return packet(type, PIByteArray::fromQByteArray(body));
}

void PeerServer::sendTo(int index, const PIByteArray& p)
{
    if (PeerSession* s = peer.session(index))
        s->send(p);
}

void PeerServer::sendUnderKey(int index, const PIByteArray& p, const PIByteArray& otherKey)
{
    PeerSession* s = peer.session(index);
    if (!s)
        return;
    PIByteArray frame;
    // Magic, the session's sender id and a counter one past the frame layer's sendCounter, as a
    // genuine frame's header, so that only the key sets it apart. The length prefix is the size of
    // the cipher text.
    frame << ZVTCP::magic << uint32_t(s->frameLayer().id) << uint32_t(s->frameLayer().sendCounter + 1);
    frame.append(p);
    const PIByteArray cipher = PICrypt::crypt(frame, otherKey);
    PIByteArray bytes;
    bytes << uint32_t(cipher.size());
    bytes.append(cipher);
    s->sendRaw(bytes);
}

void PeerServer::sendGarbageFrame(int index, int size)
{
    PeerSession* s = peer.session(index);
    if (!s)
        return;
    PIByteArray bytes;
    bytes << uint32_t(size);
    // The length prefix matches the random body, so the panel reads exactly one whole frame and
    // fails only at deciphering it.
    bytes.append(PICrypt::generateRandomBuff(size));
    s->sendRaw(bytes);
}

QByteArray PeerServer::oversizedForm(quint32 claimedSize, int actualSize)
{
    // qCompress output starts with the inflated length as four big-endian bytes, and these are
    // overwritten: a claimedSize of 0x01000000 writes 01 00 00 00 ahead of the real stream.
    QByteArray body = qCompress(QByteArray(actualSize, '\0'));
    body[0] = char(claimedSize >> 24);
    body[1] = char(claimedSize >> 16);
    body[2] = char(claimedSize >> 8);
    body[3] = char(claimedSize);
    return body;
}

void PeerServer::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == diffTimerId)
        sendChanges();
    else
        QObject::timerEvent(event);
}

void PeerServer::packetArrived(int index, PIByteArray p)
{
    PacketReader in(p);
    if (!in.isOk())
        return;
    switch (in.type()) {
    case TypeIdentification: {
        PacketIdentification identification;
        in >> identification;
        if (!in.isOk())
            return;
        std::lock_guard<std::mutex> guard(mutex);
        // operator[] creates the record on a session's first packet. Before that, session()
        // returns a default record.
        sessions[index].identified = true;
        sessions[index].identification = identification;
        break;
    }
    case TypeServerInfoRequest: {
        PIByteArray body;
        body << peer.serverInfo();
        // The server record goes through answer(), so any pacing set for TypeServerInfo applies.
        answer(index, packet(TypeServerInfo, body));
        break;
    }
    case TypeKeyProbe: {
        PIString probe;
        in >> probe;
        if (!in.isOk())
            return;
        bool accepted = false;
        bool firstAccepted = false;
        {
            std::lock_guard<std::mutex> guard(mutex);
            // Every probe is logged and answered with a verdict. accepted stays true once set, and
            // TypeClientAccepted goes out only on the first match: with key "k", probes "a", "k",
            // "k" give verdicts 0, 1, 1 and one acceptance, after the second probe.
            Session& s = sessions[index];
            s.keys.push_back(probe);
            accepted = probe == key;
            firstAccepted = accepted && !s.accepted;
            s.accepted = s.accepted || accepted;
        }
        PIByteArray verdict;
        verdict << uint8_t(accepted ? 1 : 0);
        answer(index, packet(TypeKeyVerdict, verdict));
        if (firstAccepted)
            answer(index, packet(TypeClientAccepted));
        break;
    }
    case TypeReady: {
        {
            std::lock_guard<std::mutex> guard(mutex);
            Session& s = sessions[index];
            // TypeReady on a graphics connection only sets graphicsReady and never serves the
            // interface. Elsewhere it serves the interface once, and only after acceptance.
            if (s.identified && s.identification.role == ZV_Server::RoleGraphics) {
                s.graphicsReady = true;
                return;
            }
            if (!s.accepted || s.ready)
                return;
            s.ready = true;
        }
        // Queued to the main thread because serveInterface builds diffs from the form and its
        // synchroniser.
        QMetaObject::invokeMethod(
            this, [this, index] { serveInterface(index); }, Qt::QueuedConnection);
        break;
    }
    case TypeObjectEvent: {
        const QByteArray event = in.rest().toQByteArray();
        {
            std::lock_guard<std::mutex> guard(mutex);
            // Recorded and signalled here on the peer's thread, so waitForObjectEvents wakes
            // without waiting for the main thread's replay.
            events.push_back({index, event, Clock::now()});
        }
        changed.notify_all();
        QMetaObject::invokeMethod(
            this, [this, index, event] { replay(index, event); }, Qt::QueuedConnection);
        break;
    }
    case TypeGraphicsRequest: {
        PIStringList names;
        in >> names;
        if (!in.isOk())
            return;
        bool graphics = false;
        {
            std::lock_guard<std::mutex> guard(mutex);
            Session& s = sessions[index];
            s.graphicsRequests.push_back(names);
            graphics = s.identified && s.identification.role == ZV_Server::RoleGraphics;
        }
        // Points only for a connection that said it is one for graphics.
        if (graphics)
            sendLater([this, index, names] { streamGraphics(index, names); });
        break;
    }
    case TypePackageNameRequest: {
        PIString name;
        bool answering = false;
        {
            std::lock_guard<std::mutex> guard(mutex);
            // Counted even when answering is off, so a test can check the request came.
            ++sessions[index].packageNameRequests;
            name = packageName;
            answering = answerPackageRequests;
        }
        if (!answering)
            return;
        PIByteArray body;
        body << name;
        answer(index, packet(TypePackageName, body));
        break;
    }
    case TypePackageRequest: {
        {
            std::lock_guard<std::mutex> guard(mutex);
            ++sessions[index].packageRequests;
        }
        // Whether to answer is decided when the task runs, since sendPackage reads
        // answerPackageRequests then.
        sendLater([this, index] { sendPackage(index); });
        break;
    }
    default: break;
    }
}

void PeerServer::sendLater(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> guard(senderMutex);
        sendTasks.push_back(std::move(task));
    }
    senderWake.notify_all();
}

bool PeerServer::pauseUntil(Clock::time_point due)
{
    std::unique_lock<std::mutex> guard(senderMutex);
    // The wait returns the predicate: false when the time passes without a stop, so this gives
    // true, and true on a stop, so this gives false.
    return !senderWake.wait_until(guard, due, [this] { return senderStopping; });
}

void PeerServer::streamGraphics(int index, const PIStringList& names)
{
    int points = 0;
    int batch = 0;
    bool done = false;
    int rate = 0;
    {
        std::lock_guard<std::mutex> guard(mutex);
        points = graphicsPoints;
        batch = graphicsBatch;
        done = graphicsDone;
        rate = graphicsRate;
    }
    PeerSession* s = peer.session(index);
    // Only a paced stream lifts the write-queue bound. An unpaced one goes out as fast as the
    // socket takes it.
    if (rate > 0 && s)
        s->keepUnsent();
    const Clock::time_point begun = Clock::now();
    long long sent = 0;
    for (const PIString& name : names) {
        // With 25 points in batches of 10, the batches are x = 0–9, 10–19 and 20–24.
        for (int first = 0; first < points; first += batch) {
            QVector<ZV_Designer::PacketGraphicData::Point> part;
            for (int x = first; x < std::min(points, first + batch); ++x)
                part.append({uint64_t(x), graphicValue(name, uint64_t(x))});
            sendTo(index, graphicDataPacket(name, part));
            sent += part.size();
            // sent counts points over all names, so the due time is sent/rate after the start. At
            // 10 points a second with batches of 10, the batches end their pauses at 1 s, 2 s and
            // so on. The pause follows every batch, so a done packet goes out only after the last
            // batch's pause.
            if (rate > 0
                && !pauseUntil(
                    begun
                    + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(sent) / rate))))
                return;
        }
        if (done)
            sendTo(index, graphicDonePacket(name));
    }
}

void PeerServer::startFloods(int index)
{
    int diffs = 0, diffRate = 0, textSize = 0, restores = 0, restoreRate = 0;
    {
        std::lock_guard<std::mutex> guard(mutex);
        diffs = diffFloodCount;
        diffRate = diffFloodRate;
        textSize = diffFloodSize;
        restores = restoreFloodCount;
        restoreRate = restoreFloodRate;
    }
    if (diffs > 0) {
        // Both hashes are worked out here on the main thread, where the form lives, so the sender
        // task does not touch the form. Without the line edit, objectHash is 0.
        const QObject* target = widget<QObject>(floodTarget);
        const unsigned int objectHash = target ? objectHashOf(target) : 0;
        const unsigned int textHash = hashOf("text");
        sendLater([=] {
            flood(index, diffs, diffRate, [=](int n) {
                ZVUISync::PropertyDiff diff;
                // leftJustified pads without cutting: n = 7 with textSize 4 gives "7   ", and a
                // number longer than textSize is kept whole.
                const QString text = QString::number(n).leftJustified(textSize, ' ');
                diff.insert(objectHash, {qMakePair(textHash, QVariant(text))});
                return packet(TypePropertyDiff, ZVUISync::serialize(diff));
            });
        });
    }
    // The sender runs one task at a time, so the restore flood starts only after the diff flood
    // has ended.
    if (restores > 0)
        sendLater([=] { flood(index, restores, restoreRate, [](int) { return packet(TypeRestoreUi); }); });
}

void PeerServer::flood(int index, int count, int perSecond, const std::function<PIByteArray(int)>& packetOf)
{
    PeerSession* s = peer.session(index);
    if (!s)
        return;
    // The session keeps whatever the panel has not read yet, so only the panel's reading sets the
    // pace.
    s->keepUnsent();
    const Clock::time_point begun = Clock::now();
    for (int n = 0; n < count; ++n) {
        // Packet n is due n/perSecond seconds after the start: at 4 a second they go at 0, 0.25
        // and 0.5 s, the first at once. A stop ends the flood before the next packet.
        if (!pauseUntil(
                begun
                + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(n) / perSecond))))
            return;
        s->send(packetOf(n));
    }
}

void PeerServer::sendPackage(int index)
{
    // Written straight into the packet: a large package is copied once.
    PIByteArray p;
    int pieces = 1;
    int pauseMs = 0;
    {
        std::lock_guard<std::mutex> guard(mutex);
        // Checked again here on the sender thread, so turning answering off after the request was
        // queued still stops the package.
        if (!answerPackageRequests)
            return;
        p << int32_t(TypePackage) << packageName << PIByteArray::fromQByteArray(packageData);
        pieces = packagePieces;
        pauseMs = packagePauseMs;
    }
    PeerSession* s = peer.session(index);
    if (!s)
        return;
    if (pieces > 1)
        s->sendPaced(p, pieces, pauseMs);
    else
        s->send(p);
}

void PeerServer::answer(int index, const PIByteArray& p)
{
    Pacing pacing;
    bool paced = false;
    {
        std::lock_guard<std::mutex> guard(mutex);
        // Once any type is paced, every answer goes through the sender queue so that all answers
        // keep their order. A type with no entry gets the default Pacing: no delay, sent whole.
        paced = !answerPacing.empty();
        const auto it = answerPacing.find(PacketReader(p).type());
        if (it != answerPacing.end())
            pacing = it->second;
    }
    if (paced)
        sendLater([=] { sendPacedAnswer(index, p, pacing); });
    else
        sendTo(index, p);
}

void PeerServer::sendPacedAnswer(int index, const PIByteArray& p, Pacing pacing)
{
    const auto after = [](int ms) { return Clock::now() + std::chrono::milliseconds(ms); };
    PeerSession* s = peer.session(index);
    // A delay of 0 passes at once unless the server is stopping.
    if (!s || !pauseUntil(after(pacing.delayMs)))
        return;
    if (pacing.bytesPerPiece <= 0) {
        s->send(p);
        return;
    }
    // The frame is sealed once, and the pieces are slices of it: 1000 bytes at 300 a piece go as
    // 300, 300, 300 and 100, with a pause before each piece but the first.
    const PIByteArray wire = s->seal(p);
    for (int at = 0; at < wire.size(); at += pacing.bytesPerPiece) {
        if (at > 0 && !pauseUntil(after(pacing.pauseMs)))
            return;
        // The closed flag set by sessionEnded is checked before each piece, so a piece never goes
        // out after the close event.
        if (session(index).closed)
            return;
        s->sendRaw(wire.mid(at, pacing.bytesPerPiece));
    }
}

void PeerServer::sessionEnded(int index)
{
    std::lock_guard<std::mutex> guard(mutex);
    // Also creates a record for a session that sent nothing, marked closed and not live.
    sessions[index].closed = true;
    sessions[index].live = false;
}

void PeerServer::serveInterface(int index)
{
    PacketHashes held;
    QByteArray bundle;
    QByteArray formText;
    bool restoreAnyway = false;
    {
        std::lock_guard<std::mutex> guard(mutex);
        held = sessions[index].identification.hashes;
        bundle = rcc;
        formText = ui;
        restoreAnyway = alwaysRestore;
    }
    // A restore order goes out when the digest the panel reported for its cache equals this
    // server's digest of the same data, or always when alwaysRestore is on.
    const bool restoreRcc = restoreAnyway || held.rccHash == dataHash(PIByteArray::fromQByteArray(bundle));
    const bool restoreUi = restoreAnyway || held.uiHash == dataHash(PIByteArray::fromQByteArray(formText));
    // The order on the wire is bundle, then form, then any catch-up diff. Paced answers keep it,
    // as they queue in this order.
    answer(index, restoreRcc ? packet(TypeRestoreRcc) : packet(TypeRccData, bundle));
    answer(index, restoreUi ? packet(TypeRestoreUi) : packet(TypeUiData, qCompress(formText)));
    // The sessions already live get the latest changes first, so that the newcomer's catch-up, the
    // changes since the form was built, is complete.
    sendChanges();
    const QByteArray catchUp = sync.buildDiff(true);
    if (catchUp.size() > emptyDiffSize)
        answer(index, packet(TypePropertyDiff, catchUp));
    {
        std::lock_guard<std::mutex> guard(mutex);
        Session& s = sessions[index];
        s.restoredRcc = restoreRcc;
        s.restoredUi = restoreUi;
        s.served = true;
        // A session turns live only after its catch-up was queued, so periodic diffs never reach
        // it first. One that closed meanwhile stays not live.
        s.live = !s.closed;
    }
    startFloods(index);
}

void PeerServer::replay(int index, const QByteArray& event)
{
    // The replayed event's diff goes to every live session, the one that sent the event included.
    sync.receiveObjectEvent(event);
    emit objectEventReplayed(index, event);
    sendChanges();
}

// Ordered by session index, as the map keeps its keys.
std::vector<int> PeerServer::liveSessions() const
{
    std::lock_guard<std::mutex> guard(mutex);
    std::vector<int> live;
    for (const auto& s : sessions)
        if (s.second.live)
            live.push_back(s.first);
    return live;
}
