#pragma once

#include "SessionManager.h"
#include "ZV_settings.h"
#include "ZV_structs.h"
#include "ZV_test_access.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

class QListWidgetItem;
class QMenu;
class Ui_ZVMainWindow;
class ZVClientChannel;
class ZVKUiLoader;

// The panel's top-level window: the pages of a session (server choice, status, download progress, key
// entry, the server's form), the tray icon and its menu. The session controller shows the session's
// progress through the public slots; the window's signals carry the operator's choices back.
class ZVMainWindow : public QWidget {
    Q_OBJECT
public:
    explicit ZVMainWindow(QWidget* parent = nullptr);
    ~ZVMainWindow() override;

    // The controller's interface channel, for its connection state and receive progress; not owned.
    void setChannel(const ZVClientChannel* c);
    // Asks the operator; true only for Yes.
    bool askForDownloadNewPackage();
    // Registers both auto-connect switches with the application's session.
    void addToExternalSession(SessionManager& session);
    // For the desktop notifications, which paint a badge onto it.
    QSystemTrayIcon* trayIcon() { return &tray; }
    // The loader that built the shown form (or builds the next one); its lists describe the shown form.
    ZVKUiLoader* formLoader() const { return loader; }
    // Saves the pages of the shown form's tab and stacked widgets; nothing without a form.
    void saveSession();
    // The file of the bundle registered last; empty when the last one was refused or could not be registered.
    QString registeredBundlePath() const;
    // The window's own look, which a form placed on it takes on.
    static QString formStyleSheet();
    // Connects to the address the panel was started with, and again after every lost connection until
    // the operator disconnects or chooses another server: a panel powered on before its server finds it.
    void connectToGivenAddress(const QString& address);

    // Places a built form on the form page.
    virtual void setForm(QWidget* w);
    // Deletes the shown form and replaces the loader that built it.
    virtual void unsetForm();
    // True when a form arrives; false after construction, a refused key and a disconnect.
    virtual void setViewVisible(bool visible);

    // Known servers, newest at row 0, stored under "last_servers" (within the bounds of ZV_server_list.h).
    QListWidgetItem* listItemFromServer(const PacketServerInfo& server) const;
    PacketServerInfo serverFromList(QListWidgetItem* item) const;
    // A default record for a row outside the list.
    PacketServerInfo serverFromList(int row) const;
    // Adds a server at row 0 unless one with the same address is listed, which then only counts as heard;
    // a full list gives up the server heard least recently. The grown list is stored within saveDelayMs.
    void addServer(const PacketServerInfo& server);
    void saveServers();
    // Shows the stored list; one that is larger than the bounds is cut to them and stored so.
    void loadServers();

public slots:
    void scriptError(int line, QString msg);
    void connecting(QString addr);
    void connected(PacketServerInfo server);
    void serverDetected(PacketServerInfo server);
    void fetching();
    void disconnected();
    // A resource bundle for the next form, registered once its structure has been checked.
    void receivedRCC(QByteArray rcc);
    // Builds, places, reports and shows the form, painted where the window shows; true when it did. A form
    // that cannot be built ends the session.
    bool receivedUI(QByteArray ba);
    // A new form is being tried by the form checker before it is built here.
    void checkingInterface();
    // The form that cannot be built, or that the checker refused: the box, and the session ends. A form
    // shown before is dropped, as when a new one is built.
    void formRefused();
    // The form checker could not be run on a new form, which is then not built: the box, and the session ends.
    void formNotChecked();
    // Registers the shown form's tab and stacked widgets with the form session and restores their pages.
    void addToSession();
    void keyRequest(PacketServerInfo server);
    void keyProbed(bool ok);
    void syncVersionFailed(int rec_version);
    // Shows the text and lets pending events run before returning.
    void textStatus(QString t);
    void packageUpdating();
    void packageNoSuchOnServer(bool forced);
    void packageExists(QString path);
    void packageDownloadStarted();
    void packageDownloadFinished();
    void packageReady(QString path, bool forced);
    // The update ended without a package handed over: back to the form, when one is shown.
    void packageUpdateEnded();
    // A box; once it is closed, a critical error ends the event loop with 0.
    void serverError(QString msg, bool critical = true);
    // Connects to the last server when its switch is on.
    void init();
    void addressEntered(QString addr);
    void connectedGraphics();
    // The tray's "Exit", also run when the program is asked to stop by a signal or, without a tray, by
    // closing the window.
    void exitTriggered();

signals:
    void formLoaded(QObject* form, QObjectList objects);
    void keyProbe(QString key);
    void connectRequest(QString ip, bool force);
    void disconnectRequest();
    void hideMenuRequest();
    void downloadPackageRequest();
    void changeStatus(QString status);
    void showed();
    void exited();
    void specifyAddressClicked(QString prev_addr);

protected:
    bool event(QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private slots:
    void on_buttonCustomAddress_clicked();
    void on_checkAutoConnectLast_clicked();
    void serverSelected(QListWidgetItem* li);
    void callViewVisible();
    // Half a second after a lost connection: the given address, else the last server when its switch is on.
    void retryConnection();
    void trayClicked(QSystemTrayIcon::ActivationReason r);
    void disconnectTriggered();
    void aboutTriggered();

private:
    friend struct ZVTestAccess<ZVMainWindow>;

    // The stacked widget's pages, by index.
    enum Page : int { PageConnect = 0, PageStatus = 1, PageDownload = 2, PageKey = 3, PageForm = 4 };

    // A tray click within this time of the last activation change finds the window just activated by
    // the click itself (or by the operator) and hides it.
    static constexpr qint64 trayHideWindowMs = 500;
    // While discovery answers pour in, the list is written at most this often; the window's end writes
    // what is still due.
    static constexpr int saveDelayMs = 1000;

    void dropLeastRecentlyHeard();
    void dropFormAndDisconnect(const QString& message);
    void setStatusText(const QString& t);
    void showPage(Page page);
    // Whether a tray click hides the window rather than raising it; msSinceActivation < 0 for never.
    static bool trayClickHides(bool visible, qint64 msSinceActivation);
    // The panel's own dialogs in the window's type, with buttons and fields a finger can hit.
    static const QString& dialogStyle();
    // A box without parent titled "ZVK Remote tolv"; the text is shown as plain text, whatever a
    // server put into it, and cut where a server made it too long for the screen.
    static QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    Ui_ZVMainWindow* ui;
    // Placed on the form page, which owns it.
    QPointer<QWidget> form;
    QMenu* menu;
    const ZVClientChannel* channel = nullptr;
    // Names the current bundle's file, in the user's private runtime folder.
    QFile rccFile;
    QList<QObject*> objects;
    PacketServerInfo server;
    // The address the panel was started with, retried after every lost connection; empty once the
    // operator has disconnected or chosen another server.
    QString givenAddress;
    SessionManager formSession;
    OwnSettings settings;
    // The row of each address in the list and the last time it was heard (a count of answers), kept in
    // memory only: an answer from a listed server changes neither the rows nor the settings. A stored list
    // may hold an address twice; only its upper row is here.
    struct Listed {
        QListWidgetItem* item;
        quint64 heard;
    };
    QHash<QString, Listed> listed;
    quint64 heardCount = 0;
    QTimer saveTimer;
    ZVKUiLoader* loader;
    QElapsedTimer activationTimer;
    bool firstRcc = true;
    bool bundleRegistered = false;
    bool downloading = false;
    // From the accepted key until the form is built: the status follows the interface's bytes.
    bool fetchingInterface = false;
    int sessionTimerId = 0;
    int progressTimerId = 0;
    QSystemTrayIcon tray;
};
