// What a server sends enters the panel here and passes these lines, in the order they act (units in guards/):
//  1. its bundle: structure, sizes and pictures checked (ZV_rcc_check, ZV_picture_size) before it is cached,
//     and again before ZVMainWindow::receivedRCC registers it;
//  2. its form: inflated within its bound (ZV_uncompress); one without a kept verdict (ZV_form_verdicts) is
//     first built, shown and painted by the form checker, a process under limits (ZV_form_check, ZV_form_trial,
//     form_check/);
//  3. ZVMainWindow::receivedUI arms the file guard (ZV_file_guard) until the form goes, around 4 to 7;
//  4. ZVKUiLoader::load holds the form's text to its bounds, confines its texts to the bundle and bounds its
//     values (ZV_form_guard, ZV_bundle_text, ZV_value_bounds);
//  5. Qt's builder, with no Designer plugin, makes the QML views confined and watched: modules, addresses,
//     windows, the panel's names, memory, stalls, canvas (ZV_qml_guard, ZV_qml_modules, ZV_form_application,
//     ZV_canvas_painted, QtThreadWatchdog);
//  6. the built form confined, its values bounded together (ZV_widget_guard), before it is laid out;
//  7. shown and painted (ZVMainWindow, ZV_form_painting);
//  8. diffs bounded and confined where ZVUISync::applyObjectProperties writes them (ZV_value_bounds,
//     ZV_bundle_text).
// The panel reaches its own files only inside its own file access (PIOwnFileAccess in platform/pip), which the
// file guard tells from a form's.
#include "RemoteClient.h"

#include "DODPaths.h"
#include "PICout.h"
#include "PICrypt.h"
#include "PIOwnFileAccess.h"
#include "PIVersion.h"
#include "ZVKGraphic.h"
#include "ZVKUiLoader.h"
#include "ZVMainWindow.h"
#include "ZV_base.h"
#include "ZV_buildinfo.h"
#include "ZV_graphics_feed.h"
#include "ZV_package_file.h"
#include "ZV_packets.h"
#include "ZV_passphrases.h"
#include "ZV_rcc_check.h"
#include "ZV_uncompress.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>

// The cache entries: the form and the resource bundle.
const QString sTypeUI = QStringLiteral("ui");
const QString sTypeRCC = QStringLiteral("rcc");
// Beside them, the digests of the forms that passed the form checker.
const QString sTypeVerdicts = QStringLiteral("verdicts");

namespace {

QString cachePath(const QString& type)
{
    return DOD::userPath(1, QString("form_%1").arg(type));
}

PIByteArray bytes(const QByteArray& data)
{
    return PIByteArray::fromQByteArray(data);
}

// The folder that update packages are written to, created at once; it ends with "/".
PIString makePackageDir()
{
    const QString dir = packageFolder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                                      QCoreApplication::applicationDirPath());
    QDir().mkpath(dir);
    return PIString(dir);
}

PacketIdentification graphicsIdentification()
{
    return PacketIdentification::makeLocal(ZV_Server::RoleGraphics, ZVWire::syncVersion);
}

} // namespace

RemoteClient::RemoteClient(ZVMainWindow* window)
    : interfaceLink(false, this), graphicsLink(true, this), channel(interfaceLink.channel()),
      graphicsChannel(graphicsLink.channel())
{
    ZVPackages::instance();
    this->window = window;
    window->setChannel(&channel);
    keys = decodeKeyStore(settings.value("keys").toByteArray());
    packageDir = makePackageDir();
    qDebug() << "package location"
             << (packageDir + ZVPackages::instance()->packageNameForHost(thisHostType())).toQString();

    QObject::connect(&sync, &ZVUISync::objectEvent, this, &RemoteClient::objectEvent);
    stepTimer.setSingleShot(true);
    stepTimer.setInterval(stepDeadlineMs);
    QObject::connect(&stepTimer, &QTimer::timeout, this, &RemoteClient::stepDeadlinePassed);
    piConnectU(channel.tcpConnected, this, &RemoteClient::tcpConnectedP, &interfaceLink);
    piConnectU(channel.tcpDisconnected, this, &RemoteClient::tcpDisconnectedP, &interfaceLink);
    piConnectU(channel.tcpReceiveEvent, this, &RemoteClient::tcpReceiveEvent, &interfaceLink);
    piConnectU(channel.broadcastReceiveEvent, this, &RemoteClient::broadcastReceiveEvent, &interfaceLink);
    piConnectU(channel.addressesChangedEvent, this, &RemoteClient::addressesChangedEvent, &interfaceLink);
    piConnectU(graphicsChannel.tcpConnected, this, &RemoteClient::grTcpConnectedP, &graphicsLink);
    piConnectU(graphicsChannel.tcpDisconnected, this, &RemoteClient::grTcpDisconnectedP, &graphicsLink);
    piConnectU(graphicsChannel.tcpReceiveEvent, this, &RemoteClient::grTcpReceiveEvent, &graphicsLink);
    QObject::connect(window, &ZVMainWindow::connectRequest, this, &RemoteClient::connectRequest);
    QObject::connect(window, &ZVMainWindow::disconnectRequest, this, &RemoteClient::disconnectRequest);
    QObject::connect(window, &ZVMainWindow::downloadPackageRequest, this, &RemoteClient::packageRequest);
    QObject::connect(window, &ZVMainWindow::formLoaded, this, &RemoteClient::setForm);
    QObject::connect(window, &ZVMainWindow::keyProbe, this, qOverload<QString>(&RemoteClient::keyProbe));
    QObject::connect(window, &ZVMainWindow::exited, this, &RemoteClient::exited);
    QObject::connect(&checker, &FormCheck::finished, this, &RemoteClient::formChecked);

    uiData = restoreData(sTypeUI);
    rccData = restoreData(sTypeRCC);
    verdicts = FormVerdicts::decode(restoreData(sTypeVerdicts, FormVerdicts::maxEncodedSize));
}

RemoteClient::~RemoteClient()
{
    // No handler runs once the subscriptions end.
    disconnectAll();
    stop();
}

void RemoteClient::connect(const PIString& address, bool force)
{
    if (address.isEmpty())
        return;
    if (force) {
        enterStep(Step::None);
        dropFormOnTrial();
        channel.tcpStop();
        graphicsChannel.tcpStop();
    }
    lastAddress = address;
    const PIEthernet& tcp = channel.tcpConnection();
    if (tcp.isConnecting() || tcp.isConnected())
        return;
    ++attemptsBegun;
    channel.tcpConnect(PIEthernet::Address::resolve(address, ZVWire::sessionPort));
    window->connecting(address.toQString());
}

void RemoteClient::keyProbe()
{
    if (!serverInfo.isValid())
        return;
    if (serverInfo.appVersion.isEmpty()) {
        setStatus(tr("Server error"));
        window->serverError(QString("Too old server (\"%1\")!").arg(serverInfo.appVersion.toQString()), true);
        return;
    }
    if (versionCompare(serverInfo.appVersion, ZV_VERSION, 2) < 0) {
        packageRequest();
        userPackageRequest = false;
        if (packageStep == PackageStep::Name)
            enterStep(Step::PackageName);
        return;
    }
    currentKey = keys.value(stringHash(serverName));
    PIByteArray body;
    body << PIString(currentKey);
    send(TypeKeyProbe, body);
    enterStep(Step::KeyVerdict);
}

void RemoteClient::stop()
{
    channel.stop();
    graphicsChannel.stop();
}

QByteArray RemoteClient::stringHash(const QString& text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);
}

void RemoteClient::setStatus(QString text)
{
    window->textStatus(text);
    emit statusChanged(text);
}

const PIByteArray& RemoteClient::key()
{
    static const PIByteArray cacheKey = PICrypt::hash(cachePassPhrase());
    return cacheKey;
}

QByteArray RemoteClient::restoreData(const QString& type, qint64 maxSize)
{
    const PIOwnFileAccess access;
    QFile file(cachePath(type));
    if (!file.open(QIODevice::ReadOnly) || (maxSize >= 0 && file.size() > maxSize)) {
        qDebug() << "Can`t open" << file.fileName() << "for read cache!";
        return QByteArray();
    }
    // The files of an older panel were readable by every local user.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const PIByteArray stored = PIByteArray::fromQByteArray(file.readAll());
    return PICrypt::decrypt(stored, key()).toQByteArray();
}

void RemoteClient::cacheData(const QByteArray& data, const QString& type)
{
    const PIOwnFileAccess access;
    QDir::home().mkdir("ZVK");
    // The interface is handed out only after a key check: the file is its owner's alone, and it takes the
    // entry's name only once written whole.
    QSaveFile file(cachePath(type));
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug() << "Can`t open" << file.fileName() << "for write cache!";
        return;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(PICrypt::crypt(PIByteArray::fromQByteArray(data), key()).toQByteArray());
    file.commit();
}

void RemoteClient::tcpConnectedP()
{
    userPackageRequest = false;
    packageStep = PackageStep::None;
    channel.stopRead();
    serverInfo.address = channel.tcpConnection().address().ipString();
    qDebug() << "connected to" << serverInfo.description.toQString();
    window->connected(serverInfo);
    emit tcpConnected(serverInfo);
    PacketIdentification identification = PacketIdentification::makeLocal(ZV_Server::RoleGui, ZVWire::syncVersion);
    identification.hashes.uiHash = dataHash(bytes(uiData));
    identification.hashes.rccHash = dataHash(bytes(rccData));
    PIByteArray body;
    body << identification;
    enterStep(Step::ServerRecord);
    send(TypeIdentification, body);
    send(TypeServerInfoRequest);
    keyProbe();
}

void RemoteClient::tcpDisconnectedP()
{
    qDebug() << "disconnected";
    ++attemptsEnded;
    enterStep(Step::None);
    if (attemptsEnded < attemptsBegun) {
        // A forced connect replaced this attempt and the next one is under way: forget the old session,
        // but leave the new attempt, the window and discovery alone.
        sync.reset();
        serverInfo = PacketServerInfo();
        serverName = QString();
        userPackageRequest = false;
        packageStep = PackageStep::None;
        return;
    }
    dropFormOnTrial();
    channel.tcpStop();
    graphicsChannel.tcpStop();
    sync.reset();
    window->disconnected();
    piCout << "reset to" << lastAddress;
    serverInfo = PacketServerInfo();
    serverName = QString();
    userPackageRequest = false;
    packageStep = PackageStep::None;
    start();
}

void RemoteClient::tcpReceiveEvent(PIByteArray data)
{
    if (checker.isRunning() || !packetsBehindForm.empty()) {
        packetsBehindForm.push_back(data);
        return;
    }
    handlePacket(data);
}

void RemoteClient::handlePacket(const PIByteArray& data)
{
    PacketReader in(data);
    if (!in.isOk())
        return;
    switch (in.type()) {
    case TypeKeyVerdict: {
        uint8_t verdict = 0;
        in >> verdict;
        if (in.isOk())
            keyVerdict(verdict != 0);
        break;
    }
    case TypeClientAccepted:
        emit serverConnected(serverInfo);
        send(TypeReady);
        if (step == Step::KeyVerdict || step == Step::Acceptance)
            enterStep(Step::InterfaceStart);
        break;
    case TypeRestoreRcc:
        interfaceBegun();
        bundleRestored();
        break;
    case TypeRestoreUi:
        interfaceBegun();
        formRestored();
        break;
    case TypeRccData:
        interfaceBegun();
        bundleReceived(in.rest().toQByteArray());
        break;
    case TypeUiData:
        interfaceBegun();
        formReceived(in.rest().toQByteArray());
        break;
    case TypePropertyDiff: {
        const QByteArray diff = in.rest().toQByteArray();
        if (!diff.isEmpty())
            sync.applyDiff(diff);
        break;
    }
    case TypeSyncVersionFailed: {
        int32_t version = 0;
        in >> version;
        if (in.isOk())
            window->syncVersionFailed(version);
        break;
    }
    case TypeServerInfo: {
        if (serverInfo.isValid())
            break;
        // Fields the record lacks keep the values they have.
        PacketServerInfo record = serverInfo;
        in >> record;
        if (in.isOk())
            serverRecordReceived(record);
        break;
    }
    case TypePackageName: {
        PIString name;
        in >> name;
        if (in.isOk())
            packageNameReceived(name);
        break;
    }
    case TypePackage: {
        ZVPackages::Package package;
        in >> package.name >> package.data;
        if (in.isOk())
            packageReceived(package);
        break;
    }
    default: break;
    }
}

void RemoteClient::broadcastReceiveEvent(PIByteArray data)
{
    PacketReader in(data);
    if (!in.isOk() || in.type() != DiscoveryReply)
        return;
    PacketServerInfo record;
    in >> record;
    if (in.isOk() && !record.address.isEmpty())
        window->serverDetected(record);
}

void RemoteClient::addressesChangedEvent()
{
    qDebug() << "addressesChanged";
    const PIEthernet& tcp = channel.tcpConnection();
    if (tcp.isConnecting() && !tcp.isConnected())
        connect(tcp.address().ipString(), true);
}

void RemoteClient::start()
{
    channel.start();
}

void RemoteClient::reconnect()
{
    connect(lastAddress, false);
}

void RemoteClient::setForm(QObject* f, QObjectList ol)
{
    form = f;
    sync.setObjectList(ol);
    // A connection that is up (a second form in one session) or on its way is kept: the request below,
    // or the one sent when it opens, carries the new form's names.
    const PIEthernet& graphics = graphicsChannel.tcpConnection();
    if (f && !graphics.isConnected() && !graphics.isConnecting()) {
        // The server that sent the form, even when an unforced connect has named another address since.
        const PIEthernet& session = channel.tcpConnection();
        graphicsIdentified = false;
        graphicsChannel.tcpConnect(
            session.isConnected() ? session.address() : PIEthernet::Address::resolve(lastAddress, ZVWire::sessionPort));
    }
    sendGraphicsRequest();
}

void RemoteClient::sendGraphicsRequest()
{
    const ZVKUiLoader* loader = window ? window->formLoader() : nullptr;
    if (!loader || !form || !graphicsIdentified || !graphicsChannel.tcpConnection().isConnected()
        || loader->objects.isEmpty())
        return;
    for (ZVKGraphic* plot : loader->graphics)
        plot->reset();
    PIByteArray body;
    body << PIStringList::fromQStringList(loader->variables);
    sendGraphics(TypeGraphicsRequest, body);
}

void RemoteClient::keyProbe(QString key)
{
    currentKey = key;
    qDebug() << "probe key";
    PIByteArray body;
    body << PIString(key);
    send(TypeKeyProbe, body);
    // Only a key typed on the key page waits for its verdict within the deadline.
    if (step == Step::Operator)
        enterStep(Step::KeyVerdict);
}

void RemoteClient::connectRequest(QString ip, bool force)
{
    connect(PIString(ip), force);
}

void RemoteClient::disconnectRequest()
{
    enterStep(Step::None);
    dropFormOnTrial();
    channel.tcpStop();
    graphicsChannel.tcpStop();
}

void RemoteClient::packageRequest()
{
    // No answer can come without a connection: the status would announce an update for good.
    if (!channel.tcpConnection().isConnected())
        return;
    userPackageRequest = true;
    packageStep = PackageStep::Name;
    setStatus(tr("Updating package ..."));
    window->packageUpdating();
    piCout << className() << "request package name";
    send(TypePackageNameRequest);
}

void RemoteClient::packageNameReceived(const PIString& name)
{
    piCout << className() << "packageNameReceived" << name;
    if (packageStep != PackageStep::Name)
        return;
    packageStep = PackageStep::None;
    // The version check's update is part of connecting; one the operator asked for leaves a shown form
    // running, and nothing waits on it.
    const bool connecting = step == Step::PackageName;
    if (connecting)
        enterStep(Step::None);
    const QString path = packagePath(name);
    if (path.isEmpty()) {
        setStatus(tr("No package on server"));
        window->packageNoSuchOnServer(userPackageRequest);
        return;
    }
    if (packageFileExists(path) && !userPackageRequest) {
        setStatus(tr("New package already downloaded"));
        emit packageReady(path, false);
        return;
    }
    // The operator gets a fresh copy; a link in the file's place is not a package and goes as well.
    removePackageFile(path);
    if (!userPackageRequest && !window->askForDownloadNewPackage())
        return;
    piCout << className() << "request package";
    packageStep = PackageStep::Package;
    send(TypePackageRequest);
    if (connecting)
        enterStep(Step::PackageStart);
    window->packageDownloadStarted();
}

void RemoteClient::packageReceived(const ZVPackages::Package& package)
{
    piCout << className() << "packageReceived" << package.data.size();
    if (packageStep != PackageStep::Package)
        return;
    packageStep = PackageStep::None;
    if (step == Step::PackageStart)
        enterStep(Step::None);
    window->packageDownloadFinished();
    const QString path = packagePath(package.name);
    // A package without a name to store it under is no package.
    if (path.isEmpty()) {
        setStatus(tr("No package on server"));
        window->packageNoSuchOnServer(userPackageRequest);
        window->packageUpdateEnded();
        return;
    }
    // A package that is not stored whole is not handed over: the desktop would get a missing or cut file.
    if (!storePackageFile(path, reinterpret_cast<const char*>(package.data.constData()), package.data.size())) {
        setStatus(tr("Package not saved"));
        window->serverError(tr("Can`t save package to\n\"%1\"").arg(path), false);
        window->packageUpdateEnded();
        return;
    }
    emit packageReady(path, userPackageRequest);
}

void RemoteClient::exited()
{
    dropFormOnTrial();
    interfaceLink.stopPumping();
    graphicsLink.stopPumping();
    stop();
}

void RemoteClient::objectEvent(QByteArray data)
{
    send(TypeObjectEvent, bytes(data));
}

void RemoteClient::send(int32_t type, const PIByteArray& body)
{
    PIByteArray packet;
    packet << type;
    packet.append(body);
    channel.tcpSend(packet);
}

void RemoteClient::sendGraphics(int32_t type, const PIByteArray& body)
{
    PIByteArray packet;
    packet << type;
    packet.append(body);
    graphicsChannel.tcpSend(packet);
}

QString RemoteClient::packagePath(const PIString& name) const
{
    const QString file = packageFileName(name.toQString());
    return file.isEmpty() ? QString() : packageDir.toQString() + file;
}

void RemoteClient::grTcpConnectedP()
{
    graphicsChannel.stopRead();
    qDebug() << "graphics connected to" << serverInfo.description.toQString();
    PIByteArray body;
    body << graphicsIdentification();
    sendGraphics(TypeIdentification, body);
    sendGraphics(TypeReady);
    graphicsIdentified = true;
    sendGraphicsRequest();
}

void RemoteClient::grTcpDisconnectedP()
{
    graphicsIdentified = false;
}

void RemoteClient::grTcpReceiveEvent(PIByteArray data)
{
    if (const ZVKUiLoader* loader = window->formLoader())
        feedGraphicsPacket(*loader, data);
}

void RemoteClient::serverRecordReceived(const PacketServerInfo& record)
{
    serverInfo = record;
    // A record without an operating system is none: the step waits on for a valid one.
    if (serverInfo.isValid() && step == Step::ServerRecord)
        enterStep(Step::None);
    serverName = record.description.toQString();
    serverInfo.address = channel.tcpConnection().address().ipString();
    window->serverDetected(serverInfo);
    window->connected(serverInfo);
    keyProbe();
}

void RemoteClient::keyVerdict(bool accepted)
{
    // After a refusal the operator types a key without a deadline; after an acceptance the server's
    // acceptance follows within one.
    if (step == Step::KeyVerdict)
        enterStep(accepted ? Step::Acceptance : Step::Operator);
    keyAccepted = accepted;
    window->keyProbed(keyAccepted);
    if (!keyAccepted) {
        window->keyRequest(serverInfo);
        return;
    }
    keys.insert(stringHash(serverName), currentKey);
    settings.setValue("keys", encodeKeyStore(keys));
    settings.sync();
    qDebug() << "save key";
    window->fetching();
}

void RemoteClient::bundleReceived(const QByteArray& bundle)
{
    setStatus(tr("Get RCC ..."));
    // A bundle the check refuses is neither kept nor cached: the cache and its digest keep the last good
    // one. The window drops the bundle it had all the same, as the next form belongs to the new one.
    QString problem;
    const bool passed = checkRccBundle(bundle, &problem);
    if (passed) {
        rccData = bundle;
        cacheData(rccData, sTypeRCC);
    } else {
        qDebug() << "recv rcc refused:" << problem;
    }
    window->receivedRCC(bundle);
    setWindowBundle(passed ? bundle : QByteArray());
    setStatus(tr("Get RCC ok, wait"));
    qDebug() << "recv rcc" << bundle.size();
}

void RemoteClient::bundleRestored()
{
    setStatus(tr("Restore RCC ..."));
    // A bundle cached before the check refused what it refuses now is forgotten, so that the next
    // connection fetches the server's instead of restoring it again.
    if (!rccData.isEmpty() && !checkRccBundle(rccData)) {
        rccData = QByteArray();
        cacheData(rccData, sTypeRCC);
    }
    window->receivedRCC(rccData);
    setWindowBundle(rccData);
    setStatus(tr("Restore RCC ok, wait"));
    qDebug() << "restore rcc" << rccData.size();
}

void RemoteClient::formReceived(const QByteArray& compressed)
{
    setStatus(tr("Get UI ..."));
    // No memory is spent on what a length field claims: a form past the limit fails as one that does not
    // decompress.
    UncompressResult result = UncompressResult::Ok;
    const QByteArray ui = boundedUncompress(compressed, maxFormSize, &result);
    if (result == UncompressResult::TooLarge)
        qDebug() << "recv ui refused: larger than" << maxFormSize << "bytes";
    const QString bundlePath = window->registeredBundlePath();
    if (!bundlePath.isEmpty() && windowBundleDigest.isEmpty())
        windowBundleDigest = FormVerdicts::digestOfBytes(windowBundle);
    const QByteArray digest = FormVerdicts::digestOf(
        ui, bundlePath.isEmpty() ? FormVerdicts::digestOfBytes(QByteArray()) : windowBundleDigest);
    // A form that does not decompress fails without a trial; one that passed before is shown at once.
    if (ui.isEmpty() || verdicts.hasPassed(digest))
        showReceivedForm(ui, digest);
    else
        tryForm(ui, digest, bundlePath);
}

void RemoteClient::tryForm(const QByteArray& ui, const QByteArray& digest, const QString& bundlePath)
{
    // The packets behind the form wait: none is handled before the form is shown or refused, and while too
    // many wait the connection is not read. The step under way, if any, waits as well.
    formOnTrial = ui;
    formOnTrialDigest = digest;
    interfaceLink.setHeld(true);
    if (stepTimer.isActive()) {
        stepTimeLeft = stepTimer.remainingTime();
        stepTimer.stop();
    }
    FormTrial trial = trialLimits;
    trial.bundlePath = bundlePath;
    trial.pageSize =
        window->size().boundedTo(QSize(FormTrial::maxPageSide, FormTrial::maxPageSide)).expandedTo(QSize(1, 1));
    trial.fontDpi = qBound(1, qRound(window->screen() ? window->screen()->logicalDotsPerInch() : 96.0), 1000);
    qDebug() << "checking ui" << ui.size();
    window->checkingInterface();
    emit statusChanged(tr("Checking interface ..."));
    checker.start(ui, trial);
}

void RemoteClient::setWindowBundle(const QByteArray& bundle)
{
    windowBundle = bundle;
    windowBundleDigest = QByteArray();
}

void RemoteClient::showReceivedForm(const QByteArray& ui, const QByteArray& digest)
{
    // The cache and its digest take a form once it has been built and shown: one that fails, or that
    // brings the panel down, is fetched again on the next connection rather than restored.
    if (window->receivedUI(ui)) {
        uiData = ui;
        cacheData(uiData, sTypeUI);
        if (verdicts.addPassed(digest))
            cacheData(verdicts.encode(), sTypeVerdicts);
    }
    qDebug() << "recv ui" << ui.size();
}

void RemoteClient::formChecked(FormCheck::Verdict verdict, const QString& reason)
{
    const QByteArray ui = std::exchange(formOnTrial, QByteArray());
    const QByteArray digest = std::exchange(formOnTrialDigest, QByteArray());
    if (stepTimeLeft >= 0)
        stepTimer.start(stepTimeLeft);
    stepTimeLeft = -1;
    switch (verdict) {
    case FormCheck::Verdict::Passed:
        qDebug() << "ui passed the check";
        showReceivedForm(ui, digest);
        break;
    case FormCheck::Verdict::Refused:
        qDebug() << "ui refused by the check:" << reason;
        window->formRefused();
        break;
    case FormCheck::Verdict::NotRun:
        // Neither refused as a hostile form nor trusted unchecked: the operator is told, and the cached
        // interface, shown before, still comes at the next connection.
        qDebug() << "ui not checked:" << reason;
        window->formNotChecked();
        break;
    }
    releasePacketsBehindForm();
}

void RemoteClient::dropFormOnTrial()
{
    checker.cancel();
    formOnTrial = QByteArray();
    formOnTrialDigest = QByteArray();
    packetsBehindForm.clear();
    stepTimeLeft = -1;
    interfaceLink.setHeld(false);
}

void RemoteClient::releasePacketsBehindForm()
{
    while (!checker.isRunning() && !packetsBehindForm.empty()) {
        const PIByteArray next = packetsBehindForm.front();
        packetsBehindForm.pop_front();
        handlePacket(next);
    }
    if (!checker.isRunning())
        interfaceLink.setHeld(false);
}

void RemoteClient::formRestored()
{
    setStatus(tr("Restore UI ..."));
    // A cached form that no longer builds is forgotten, so that the next connection fetches the server's.
    if (!window->receivedUI(uiData) && !uiData.isEmpty()) {
        uiData = QByteArray();
        cacheData(uiData, sTypeUI);
    }
    qDebug() << "restore ui" << uiData.size();
}

void RemoteClient::enterStep(Step next)
{
    step = next;
    stepTimeLeft = -1;
    if (next == Step::None || next == Step::Operator)
        stepTimer.stop();
    else if (checker.isRunning())
        stepTimeLeft = stepTimer.interval();
    else
        stepTimer.start();
}

void RemoteClient::interfaceBegun()
{
    if (step == Step::InterfaceStart)
        enterStep(Step::None);
}

void RemoteClient::stepDeadlinePassed()
{
    // A frame on its way (or read and not yet handled) when the interface or the update should have begun is
    // that transfer: it is looked at again a deadline later, and goes on while it is still coming. Only
    // silence ends it then (the read time-out), or the operator.
    const bool transfer = step == Step::InterfaceStart || step == Step::PackageStart;
    if (transfer && (channel.frameLayer().progressReceive().active || interfaceLink.queuedEventsCount() > 0)) {
        stepTimer.start();
        return;
    }
    qDebug() << "the server did not answer in time";
    enterStep(Step::None);
    channel.tcpStop();
    graphicsChannel.tcpStop();
}
