#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QStackedWidget;
class QTabWidget;
class QVariant;
class QWidget;

// Keeps the state of registered widgets across runs in an INI file, each entry matched by the widget's
// object name (taken when it is registered; widgets without one are not registered): a button's checked
// state, a tab or stacked widget's current index, a window's normal geometry. Entries whose widget is
// gone are skipped. A value read back that does not fit its widget is ignored, so a damaged file only
// loses what it damaged. The file is read and written as the program's own file access (PIOwnFileAccess),
// and not at all without entries.
class SessionManager {
public:
    explicit SessionManager(const QString& file = QString());

    QString file() const { return m_file; }
    void setFile(const QString& file);

    void addButton(QAbstractButton* button);
    void addTabWidget(QTabWidget* tabs);
    void addStackedWidget(QStackedWidget* stack);
    void addWindow(QWidget* window);
    // The entries' keys in the file, "button/", "tab/", "stack/" or "window/" and the (escaped) object
    // name, in registration order.
    QStringList entryKeys() const;

    // Restores every entry from the file; with windowsOnly, only the window entries. A window gets back its
    // normal geometry, kept on the screen, never a full-screen, maximised or minimised state: whoever
    // shows the window decides that.
    void load(bool windowsOnly = false);
    // Writes the entries whose value differs from the file's; values of other entries in the file are
    // kept, and a file that holds every value already is not touched. A window's geometry is written
    // only while the window is in its normal state, so a run full screen keeps the normal one stored.
    void save();
    // Forgets the entries; with withFile also the file name, so nothing is saved until setFile.
    void clear(bool withFile = false);

private:
    enum Kind : int { Button = 0, TabWidget = 1, StackedWidget = 2, Window = 3 };
    struct Entry {
        Kind kind;
        QString name;
        QPointer<QWidget> widget;
    };

    void add(Kind kind, QWidget* widget);
    static QString key(const Entry& entry);
    static void restore(const Entry& entry, const QVariant& value);

    QString m_file;
    QList<Entry> entries;
};
