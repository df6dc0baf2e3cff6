/*
 * The panel's main window shows one page at a time: connecting, key entry, status, download or the
 * server's form. It keeps a list of servers that were heard or dialled, and it turns the client's
 * events into page changes, status texts and message boxes. A received form is built by the loader
 * and placed in the window, and its tab and stacked widgets are tied to a session that a
 * one-second timer saves. A received resource bundle is checked, written to a file of the panel's
 * own and registered. Connections are asked for through connectRequest; the file guard is armed
 * when a form's build starts and disarmed on each path that drops it.
 */
#include "ZVMainWindow.h"

#include "AboutWindow.h"
#include "DODPaths.h"
#include "DisplayScale.h"
#include "KeyForm.h"
#include "Notifications.h"
#include "PICout.h"
#include "PIOwnFileAccess.h"
#include "ZVKUiLoader.h"
#include "ZV_client_channel.h"
#include "ZV_file_guard.h"
#include "ZV_form_painting.h"
#include "ZV_rcc_check.h"
#include "ZV_server_list.h"
#include "ZV_wire.h"
#include "prefSize.h"
#include "ui_KeyForm.h"
#include "ui_ZVMainWindow.h"

#include <QBuffer>
#include <QDebug>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QInputDialog>
#include <QInputMethod>
#include <QMenu>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QResource>
#include <QSaveFile>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

namespace {

// The text with a place to break after every character of each word wider than maxWidth: a box's label
// breaks lines only between words, and one word of a server's could make it wider than the screen.
QString breakableWords(const QString& text, const QFontMetrics& metrics, int maxWidth)
{
    // Matches each run of non-space characters. For example, with maxWidth 100 a word 150 pixels
    // wide such as "abc" becomes "a", U+200B, "b", U+200B, "c", U+200B, while words within the
    // width are copied unchanged.
    static const QRegularExpression word("\\S+");
    QString result;
    int done = 0;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (metrics.horizontalAdvance(match.captured()) <= maxWidth)
            continue;
        // Copies everything between the last broken word and this one, including the narrow words
        // skipped above.
        result += text.midRef(done, match.capturedStart() - done);
        for (const QChar c : match.capturedRef()) {
            result += c;
            // No break place goes after a high surrogate, so a surrogate pair that stands for one
            // character is never split.
            if (!c.isHighSurrogate())
                result += QChar(0x200B);
        }
        done = match.capturedEnd();
    }
    // When no word is too wide, done stays 0 and the text comes back unchanged.
    return result + text.midRef(done);
}

} // namespace

ZVMainWindow::ZVMainWindow(QWidget* parent) : QWidget(parent), ui(new Ui_ZVMainWindow)
{
    // Registered by name so that the type can travel through queued signal connections.
    qRegisterMetaType<PacketServerInfo>("PacketServerInfo");
    ui->setupUi(this);
    setObjectName("ZVMainWindow");
    setStyleSheet(formStyleSheet());
    showPage(PageConnect);

    // The same file as the program's own session in runTolvRemote, so the form's pages and the
    // window's choices are stored together.
    formSession.setFile(DOD::userPath(0, "session"));
    loader = new ZVKUiLoader;
    // Not the shared temporary folder, where another local user could plant the file or a link in its place.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime folder rccFile has no name, and receivedRCC then registers no bundle.
    if (!runtime.isEmpty())
        rccFile.setFileName(runtime + "/zvk_tmp.rcc");

    connect(ui->pageKeyForm, &KeyForm::keyProbe, this, &ZVMainWindow::keyProbe);
    // Deferred to the event loop's first turn, after construction has finished.
    QTimer::singleShot(0, this, &ZVMainWindow::callViewVisible);

    menu = new QMenu;
    // Without a parent the menu does not take the window's look; it is touched on the panel as well.
    menu->setStyleSheet("QMenu { font: 12pt \"DejaVu Sans\"; } QMenu::item { padding: 0.5em 1.2em 0.5em 0.4em; }");
    menu->addAction(QIcon(":/icons/dialog-cancel.png"), tr("Disconnect"), this, &ZVMainWindow::disconnectTriggered);
    menu->addAction(QIcon(":/icons/archive.png"), tr("Download package"), this, &ZVMainWindow::downloadPackageRequest);
    menu->addSeparator();
    menu->addAction(QIcon(":/icons/dialog-information.png"), tr("About ..."), this, &ZVMainWindow::aboutTriggered);
    menu->addSeparator();
    menu->addAction(QIcon(":/icons/application-exit.png"), tr("Exit"), this, &ZVMainWindow::exitTriggered);
    // Asking for a download also closes the menu, as Disconnect and About do through their own
    // handlers.
    connect(this, &ZVMainWindow::downloadPackageRequest, this, &ZVMainWindow::hideMenuRequest);

    connect(ui->listLastServers, &QListWidget::itemDoubleClicked, this, &ZVMainWindow::serverSelected);
    // One write per burst of changes: addServer only starts the timer, so later servers within
    // saveDelayMs are saved by the same write.
    saveTimer.setSingleShot(true);
    saveTimer.setTimerType(Qt::CoarseTimer);
    saveTimer.setInterval(saveDelayMs);
    connect(&saveTimer, &QTimer::timeout, this, &ZVMainWindow::saveServers);

    tray.setContextMenu(menu);
    tray.setIcon(QIcon(":/icons/ZV_tolv_remote.png"));
    tray.setVisible(true);
    connect(&tray, &QSystemTrayIcon::activated, this, &ZVMainWindow::trayClicked);

    loadServers();
    setStatusText(tr("Idle"));
    // Drives the download and fetch progress shown by timerEvent.
    progressTimerId = startTimer(200, Qt::CoarseTimer);
}

ZVMainWindow::~ZVMainWindow()
{
    // A pending write of the server list happens now, because the timer cannot fire once the
    // window is gone.
    if (saveTimer.isActive())
        saveServers();
    // The form goes while the file guard still holds: its scripts run as it goes.
    delete form;
    // Disarmed only after the form and its scripts are gone.
    FileGuard::disarm();
    delete loader;
    tray.hide();
    delete ui;
    delete menu;
}

void ZVMainWindow::setChannel(const ZVClientChannel* c)
{
    channel = c;
}

bool ZVMainWindow::askForDownloadNewPackage()
{
    // Cancel is the default, so pressing Enter does not start a download.
    return showBox(QMessageBox::Question, tr("New package available, download from server?"),
                   QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Yes;
}

void ZVMainWindow::connectToGivenAddress(const QString& address)
{
    givenAddress = address;
    // Kept so that retryConnection dials this address again after a disconnect.
    emit connectRequest(address, true);
}

void ZVMainWindow::addToExternalSession(SessionManager& session)
{
    session.addButton(ui->checkAutoConnectBroadcast);
    session.addButton(ui->checkAutoConnectLast);
}

QListWidgetItem* ZVMainWindow::listItemFromServer(const PacketServerInfo& server) const
{
    auto* item = new QListWidgetItem;
    item->setData(Qt::UserRole, QVariant::fromValue(server));
    item->setData(Qt::DisplayRole, QString("%1 (%2)").arg(server.description.toQString(), server.address.toQString()));
    return item;
}

PacketServerInfo ZVMainWindow::serverFromList(QListWidgetItem* item) const
{
    // A null item gives a default record, whose empty address serverSelected refuses.
    return item ? item->data(Qt::UserRole).value<PacketServerInfo>() : PacketServerInfo();
}

PacketServerInfo ZVMainWindow::serverFromList(int row) const
{
    // A row outside the list gives a default record as well.
    if (row < 0 || row >= ui->listLastServers->count())
        return PacketServerInfo();
    return serverFromList(ui->listLastServers->item(row));
}

void ZVMainWindow::addServer(const PacketServerInfo& server)
{
    // A known address only gets a newer heard stamp, which makes it the last to be dropped; its
    // row neither moves nor changes text.
    const auto known = listed.find(server.address.toQString());
    if (known != listed.end()) {
        known->heard = ++heardCount;
        return;
    }
    PacketServerInfo bounded = server;
    // A server that boundForList refuses is not listed at all.
    if (!boundForList(bounded))
        return;
    if (ui->listLastServers->count() >= maxListedServers)
        dropLeastRecentlyHeard();
    QListWidgetItem* item = listItemFromServer(bounded);
    // New servers go on the top row.
    ui->listLastServers->insertItem(0, item);
    listed.insert(server.address.toQString(), {item, ++heardCount});
    // Only started, never restarted (see the constructor).
    if (!saveTimer.isActive())
        saveTimer.start();
}

void ZVMainWindow::dropLeastRecentlyHeard()
{
    QListWidget* list = ui->listLastServers;
    QListWidgetItem* oldest = nullptr;
    // A second row of a stored address, which the hash does not hold, goes first, the lowest of them.
    for (int row = list->count() - 1; row >= 0 && list->count() > listed.size() && !oldest; --row) {
        QListWidgetItem* item = list->item(row);
        const auto entry = listed.constFind(serverFromList(item).address.toQString());
        if (entry == listed.constEnd() || entry->item != item)
            oldest = item;
    }
    if (!oldest) {
        // Rows read from the settings count as heard before any answer, the lower ones earlier.
        auto least = listed.begin();
        // A linear scan for the smallest heard stamp; that entry leaves the hash together with its
        // row.
        for (auto it = listed.begin(); it != listed.end(); ++it)
            if (it->heard < least->heard)
                least = it;
        oldest = least->item;
        listed.erase(least);
    }
    // takeItem only unlinks the row; delete frees it.
    delete list->takeItem(list->row(oldest));
}

void ZVMainWindow::saveServers()
{
    saveTimer.stop();
    QList<PacketServerInfo> servers;
    for (int row = 0; row < ui->listLastServers->count(); ++row)
        servers << serverFromList(row);
    // The whole list is stored in display order, top row first.
    settings.setValue("last_servers", encodeServerList(servers));
}

void ZVMainWindow::loadServers()
{
    ui->listLastServers->clear();
    listed.clear();
    // One record past the bound shows a list that an older panel let grow.
    QList<PacketServerInfo> servers =
        decodeServerList(settings.value("last_servers").toByteArray(), maxListedServers + 1);
    // Decoding stops one record past the bound, so a longer stored list is detected and then cut
    // to maxListedServers.
    bool trimmed = servers.size() > maxListedServers;
    if (trimmed)
        servers.erase(servers.begin() + maxListedServers, servers.end());
    // Rows heard before any answer, the upper ones later.
    heardCount = quint64(servers.size());
    for (auto it = servers.begin(); it != servers.end();) {
        // Checked before boundForList, which may shorten the description; a shortened one still
        // counts as a change to write back.
        const bool cut = it->description.size() > maxServerDescription;
        if (!boundForList(*it)) {
            it = servers.erase(it);
            trimmed = true;
            continue;
        }
        trimmed = trimmed || cut;
        QListWidgetItem* item = listItemFromServer(*it);
        ui->listLastServers->addItem(item);
        const QString address = it->address.toQString();
        if (!listed.contains(address))
            listed.insert(address, {item, heardCount - quint64(ui->listLastServers->count() - 1)});
        ++it;
    }
    // Rewrites storage so that it matches what is shown once records were dropped or cut.
    if (trimmed)
        saveServers();
}

void ZVMainWindow::scriptError(int line, QString msg)
{
    qDebug() << "Script exception, line" << line << ":" << msg;
}

void ZVMainWindow::connecting(QString addr)
{
    setStatusText(tr("Connecting to %1 ...").arg(addr));
}

void ZVMainWindow::connected(PacketServerInfo server)
{
    showPage(PageStatus);
    this->server = server;
    // Read back by init when auto-connect to the last server is checked.
    settings.setValue("last_connect_ip", server.address.toQString());
    setStatusText(tr("Check key ..."));
}

void ZVMainWindow::serverDetected(PacketServerInfo server)
{
    addServer(server);
    // A name would be looked up on this thread, for as long as the resolver takes: any machine on the
    // network may answer discovery, so only a numeric address is dialled without the operator.
    if (ui->checkAutoConnectBroadcast->isChecked() && !PIEthernet::Address(server.address).isNull())
        emit connectRequest(server.address.toQString(), false);
}

void ZVMainWindow::fetching()
{
    fetchingInterface = true;
    setStatusText(tr("Fetching interface ..."));
}

void ZVMainWindow::disconnected()
{
    // Every piece of state for a connection is reset, so that the next server starts from the
    // connect page.
    downloading = false;
    fetchingInterface = false;
    if (sessionTimerId) {
        killTimer(sessionTimerId);
        sessionTimerId = 0;
    }
    server = PacketServerInfo();
    if (form)
        unsetForm();
    // unsetForm deleted the form; the pointer is cleared here in every case.
    form = nullptr;
    objects.clear();
    // Also disarms when no form was shown, for example after a refused build.
    FileGuard::disarm();
    setStatusText(tr("Idle"));
    showPage(PageConnect);
    setViewVisible(false);
    // After half a second retryConnection redials the given address, or the last one when
    // auto-connect is checked.
    QTimer::singleShot(500, this, &ZVMainWindow::retryConnection);
}

void ZVMainWindow::receivedRCC(QByteArray rcc)
{
    // The first call has nothing registered to unregister.
    if (!firstRcc)
        QResource::unregisterResource(rccFile.fileName());
    firstRcc = false;
    // Stays false until the new bundle is registered, so registeredBundlePath returns an empty
    // text for a bundle that was refused or failed to write.
    bundleRegistered = false;
    // The smaller limit applies from here on, and it is raised only for a bundle that passes every
    // step.
    QPixmapCache::setCacheLimit(qtPictureCacheKiB);
    // Qt's resource parser trusts every offset inside a bundle.
    QString problem;
    qint64 picturePixels = 0;
    if (!checkRccBundle(rcc, &problem, &picturePixels)) {
        qDebug() << "resource bundle refused:" << problem;
        return;
    }
    if (rccFile.fileName().isEmpty())
        return;
    // The bundle goes to a new file that then takes the name, so that pages of the previous bundle which
    // Qt may still have mapped are never cut short under it. While a form is shown the file is the panel's
    // alone: one of the form's would be read where Qt has mapped it.
    const PIOwnFileAccess access;
    QSaveFile file(rccFile.fileName());
    if (!file.open(QIODevice::WriteOnly))
        return;
    // Readable and writable by the owner only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(rcc);
    // commit moves the new file onto the name; registration happens only after that.
    if (!file.commit() || !QResource::registerResource(rccFile.fileName()))
        return;
    bundleRegistered = true;
    // Every widget that shows a picture of the bundle then shares the one copy Qt keeps decoded.
    QPixmapCache::setCacheLimit(pictureCacheKiB(picturePixels));
}

bool ZVMainWindow::receivedUI(QByteArray ba)
{
    fetchingInterface = false;
    setViewVisible(true);
    if (form) {
        unsetForm();
        form = nullptr;
    }
    // From here until the form goes, what the server sent opens no file outside its bundle and the panel's.
    FileGuard::arm();
    // The form's build may open files, so the guard is armed first.
    QBuffer buffer(&ba);
    buffer.open(QIODevice::ReadOnly);
    QWidget* w = loader->load(&buffer, nullptr);
    // Copied even on failure, so that objects always follow the latest build.
    objects = loader->objects;
    if (!w) {
        FileGuard::disarm();
        // The refusal shows a box and disconnects.
        formRefused();
        return false;
    }
    form = w;
    addToSession();
    setForm(w);
    // Marks the placed form through the dynamic property.
    loader->adjust(w);
    emit formLoaded(form, objects);
    showPage(PageForm);
    setStatusText(tr("Connected to \"%1\" (%2)").arg(server.description.toQString(), server.address.toQString()));
    // Where the window shows, a form that brings the panel down when painted does so before it is reported
    // shown, and cached.
    if (isVisible())
        paintPlacedForm(this, w);
    return true;
}

void ZVMainWindow::checkingInterface()
{
    // The fetch is over, so timerEvent stops showing fetch progress.
    fetchingInterface = false;
    setStatusText(tr("Checking interface ..."));
}

void ZVMainWindow::formRefused()
{
    dropFormAndDisconnect(tr("Can`t load UI!"));
}

void ZVMainWindow::formNotChecked()
{
    dropFormAndDisconnect(tr("Can`t check UI!\nThe form checker does not start."));
}

// Shared by both refusal paths: the form goes, a modal box that does not end the program is shown,
// and then the connection is dropped.
void ZVMainWindow::dropFormAndDisconnect(const QString& message)
{
    fetchingInterface = false;
    setViewVisible(true);
    if (form) {
        unsetForm();
        form = nullptr;
    }
    serverError(message, false);
    disconnectTriggered();
}

QString ZVMainWindow::registeredBundlePath() const
{
    // The file's name only while the latest bundle is registered.
    return bundleRegistered ? rccFile.fileName() : QString();
}

QString ZVMainWindow::formStyleSheet()
{
    return QStringLiteral("font: 12pt \"DejaVu Sans\";");
}

void ZVMainWindow::addToSession()
{
    // Every widget of the previous form is forgotten before the new one's are added.
    formSession.clear(false);
    // Only tab widgets and stacked widgets are tied to the session, so their shown pages come back
    // on the next load.
    for (QObject* object : qAsConst(objects)) {
        if (auto* tabs = qobject_cast<QTabWidget*>(object))
            formSession.addTabWidget(tabs);
        else if (auto* stack = qobject_cast<QStackedWidget*>(object))
            formSession.addStackedWidget(stack);
    }
    formSession.load(false);
    // A new form replaces the old timer, so that only one session timer runs.
    if (sessionTimerId)
        killTimer(sessionTimerId);
    sessionTimerId = startTimer(1000, Qt::CoarseTimer);
}

void ZVMainWindow::saveSession()
{
    if (form)
        formSession.save();
}

void ZVMainWindow::setForm(QWidget* w)
{
    ui->layoutForm->addWidget(w);
}

void ZVMainWindow::unsetForm()
{
    // The caller clears form after this call.
    delete form;
    // The loader's lists point into the form: a fresh loader builds the next one.
    delete loader;
    loader = new ZVKUiLoader;
    FileGuard::disarm();
}

void ZVMainWindow::setViewVisible(bool)
{}

void ZVMainWindow::callViewVisible()
{
    setViewVisible(false);
}

void ZVMainWindow::keyRequest(PacketServerInfo server)
{
    showPage(PageKey);
    ui->pageKeyForm->ui->labelServerName->setText(server.description.toQString());
    ui->pageKeyForm->ui->lineKey->setFocus(Qt::OtherFocusReason);
}

// A wrong key clears the field and blinks the commit button in its "no" colour; a right one blinks
// "yes", shows the status page and hides the input method.
void ZVMainWindow::keyProbed(bool ok)
{
    Ui_KeyForm* keyPage = ui->pageKeyForm->ui;
    if (!ok) {
        setViewVisible(false);
        keyPage->lineKey->clear();
        keyPage->buttonCommit->blink(keyPage->buttonCommit->noColor());
        return;
    }
    keyPage->lineKey->clear();
    keyPage->buttonCommit->blink(keyPage->buttonCommit->yesColor());
    showPage(PageStatus);
    piCout << "show status probed";
    QGuiApplication::inputMethod()->hide();
}

void ZVMainWindow::syncVersionFailed(int rec_version)
{
    serverError(tr("Mismatch version!\nMy %1 != %2 server!").arg(ZVWire::syncVersion).arg(rec_version), false);
    disconnectTriggered();
}

void ZVMainWindow::textStatus(QString t)
{
    setStatusText(t);
    // Lets the label repaint even when the caller keeps the thread busy after this call.
    QCoreApplication::processEvents();
}

void ZVMainWindow::packageUpdating()
{}

void ZVMainWindow::packageNoSuchOnServer(bool forced)
{
    // Critical unless forced, so the program ends after the box when the check was not forced.
    serverError(tr("No package on server!\nCall to administrator"), !forced);
}

void ZVMainWindow::packageExists(QString)
{
    serverError(tr("Please, install new package"), true);
}

void ZVMainWindow::packageDownloadStarted()
{
    showPage(PageDownload);
    downloading = true;
}

void ZVMainWindow::packageDownloadFinished()
{
    showPage(PageStatus);
    downloading = false;
}

void ZVMainWindow::packageUpdateEnded()
{
    if (form)
        showPage(PageForm);
}

void ZVMainWindow::packageReady(QString path, bool forced)
{
    QString text = tr("New package downloaded to\n\"%1\"").arg(path);
    if (!forced)
        text += "\n" + tr("Please, install new package");
    showBox(QMessageBox::Information, text, QMessageBox::Ok);
    if (!forced) {
        // The program ends here: the desktop's program for the package is looked up outside the guard.
        FileGuard::disarm();
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        // Asks the event loop to end, so runTolvRemote's shutdown runs after the installer has
        // been opened.
        QCoreApplication::exit(0);
    } else if (form) {
        showPage(PageForm);
    }
}

void ZVMainWindow::serverError(QString msg, bool critical)
{
    showBox(QMessageBox::Critical, msg, QMessageBox::Ok);
    // The box is modal; the program ends only once it has been closed.
    if (critical)
        QCoreApplication::exit(0);
}

void ZVMainWindow::init()
{
    // Auto-connects only when the box is checked and a last address is stored.
    if (!ui->checkAutoConnectLast->isChecked())
        return;
    const QString ip = settings.value("last_connect_ip").toString();
    if (!ip.isEmpty())
        emit connectRequest(ip, true);
}

void ZVMainWindow::addressEntered(QString addr)
{
    if (addr.isEmpty())
        return;
    givenAddress.clear();
    settings.setValue("last_custom_ip", addr);
    emit connectRequest(addr, true);
}

void ZVMainWindow::connectedGraphics()
{}

bool ZVMainWindow::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Polish:
    case QEvent::FontChange: {
        // Icon sizes follow the font, recomputed when the window is first polished and whenever
        // its font changes.
        const QSize iconSize = preferredIconSize(2.0, this);
        ui->buttonCustomAddress->setIconSize(iconSize);
        ui->pageKeyForm->ui->buttonCommit->setIconSize(iconSize);
        break;
    }
    // trayClicked reads the time since the last activation change.
    case QEvent::ActivationChange: activationTimer.restart(); break;
    default: break;
    }
    return QWidget::event(e);
}

void ZVMainWindow::timerEvent(QTimerEvent* e)
{
    // A zero id means no session timer is running; the form's session is saved only while the form
    // is visible.
    if (sessionTimerId && e->timerId() == sessionTimerId) {
        if (form && form->isVisible())
            saveSession();
        return;
    }
    if (e->timerId() != progressTimerId) {
        QObject::timerEvent(e);
        return;
    }
    // Progress shows only during a download or a fetch, and only when a channel is set.
    if (!(downloading || fetchingInterface) || !channel)
        return;
    const PIStreamPacker::Progress progress = channel->frameLayer().progressReceive();
    if (!progress.active)
        return;
    const QString received = PIString::readableSize(progress.received).toQString();
    const QString total = PIString::readableSize(progress.total).toQString();
    // A fetch shows its progress in the status text, and a download in the progress slider.
    if (!downloading) {
        setStatusText(tr("Fetching interface: %1 / %2").arg(received, total));
        return;
    }
    ui->sliderProgress->setMaximum(double(progress.total));
    ui->sliderProgress->setValue(double(progress.received));
    ui->sliderProgress->setTitle(tr("Downloading: %1 / %2").arg(received, total));
}

void ZVMainWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    emit showed();
}

void ZVMainWindow::hideEvent(QHideEvent* e)
{
    saveSession();
    QWidget::hideEvent(e);
}

void ZVMainWindow::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
    // Only the tray brings a hidden window back: without one, closing the window ends the program.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        exitTriggered();
}

void ZVMainWindow::on_buttonCustomAddress_clicked()
{
    QInputDialog dialog(this);
    dialog.setStyleSheet(dialogStyle());
    dialog.setWindowTitle(windowTitle());
    dialog.setLabelText(tr("Input address:"));
    dialog.setTextEchoMode(QLineEdit::Normal);
    // Offers the last address typed by hand.
    dialog.setTextValue(settings.value("last_custom_ip").toString());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString text = dialog.textValue();
    if (text.isEmpty())
        return;
    givenAddress.clear();
    settings.setValue("last_custom_ip", text);
    emit connectRequest(text, true);
}

void ZVMainWindow::on_checkAutoConnectLast_clicked()
{
    if (!ui->checkAutoConnectLast->isChecked())
        return;
    // An existing TCP connection is left alone.
    if (channel && channel->tcpConnection().isConnected())
        return;
    init();
}

void ZVMainWindow::serverSelected(QListWidgetItem* li)
{
    if (!li)
        return;
    const PacketServerInfo selected = serverFromList(li);
    if (selected.address.isEmpty())
        return;
    givenAddress.clear();
    emit connectRequest(selected.address.toQString(), true);
}

void ZVMainWindow::retryConnection()
{
    // After disconnectTriggered both the given address and the check box are cleared, so nothing
    // is redialled.
    if (givenAddress.isEmpty())
        on_checkAutoConnectLast_clicked();
    else
        emit connectRequest(givenAddress, false);
}

void ZVMainWindow::trayClicked(QSystemTrayIcon::ActivationReason r)
{
    if (r != QSystemTrayIcon::Trigger)
        return;
    // An invalid timer passes -1, so the click shows the window rather than hiding it.
    if (trayClickHides(isVisible(), activationTimer.isValid() ? activationTimer.elapsed() : -1)) {
        hide();
        return;
    }
    // Shows, raises and focuses the window, so that a click brings it to the front even from
    // behind other windows.
    showNormal();
    activateWindow();
    raise();
    setFocus(Qt::OtherFocusReason);
}

void ZVMainWindow::exitTriggered()
{
    // exited is emitted before the event loop is asked to end.
    emit exited();
    QCoreApplication::exit(0);
}

void ZVMainWindow::disconnectTriggered()
{
    givenAddress.clear();
    // Both auto-connect boxes are cleared so that retryConnection does not dial again after the
    // disconnect.
    ui->checkAutoConnectBroadcast->setChecked(false);
    ui->checkAutoConnectLast->setChecked(false);
    emit disconnectRequest();
    emit hideMenuRequest();
}

void ZVMainWindow::aboutTriggered()
{
    emit hideMenuRequest();
    AboutWindow::show()->setStyleSheet(dialogStyle());
}

void ZVMainWindow::setStatusText(const QString& t)
{
    ui->labelStatus_0->setText(t);
    ui->labelStatus->setText(t);
    // The tray's tooltip carries the same status text as both labels.
    tray.setToolTip(tr("ZVK Tolv Remote: %1").arg(t));
}

void ZVMainWindow::showPage(Page page)
{
    ui->stackedWidget->setCurrentIndex(page);
}

bool ZVMainWindow::trayClickHides(bool visible, qint64 msSinceActivation)
{
    // Hides only a visible window activated less than trayHideWindowMs before; -1 never hides it.
    return visible && msSinceActivation >= 0 && msSinceActivation < trayHideWindowMs;
}

const QString& ZVMainWindow::dialogStyle()
{
    // Built once; buttons and line edits are at least minTouchSide pixels tall.
    static const QString style = QString("* { font: 12pt \"DejaVu Sans\"; }"
                                         " QPushButton { min-height: %1px; padding: 0 1em; }"
                                         " QLineEdit { min-height: %1px; padding: 0 0.35em; }")
                                     .arg(minTouchSide);
    return style;
}

QMessageBox::StandardButton ZVMainWindow::showBox(QMessageBox::Icon icon, const QString& text,
                                                  QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton defaultButton)
{
    // The panel's own texts are a few lines; a server's name or version inside one is not let grow past
    // what a screen can show, so the box's button always stays in reach.
    constexpr int maxBoxText = 256;
    QMessageBox box(icon, tr("ZVK Remote tolv"), QString(), buttons);
    box.setStyleSheet(dialogStyle());
    box.ensurePolished();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With its icon and margins, a box whose longest word takes three quarters of the screen still fits.
    const int maxWordWidth = screen ? screen->availableGeometry().width() * 3 / 4 : 600;
    // The text is first cut to maxBoxText characters, and then its too-wide words get break
    // places.
    box.setText(breakableWords(Notifications::boundedText(text, maxBoxText), box.fontMetrics(), maxWordWidth));
    // A server's text is shown as plain text, never read as markup.
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}
