#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QDialog;

// The program's about window: rows of component versions and build facts, collected at start-up (also
// before the Qt application exists) and shown in a dialog on request.
class AboutWindow {
public:
    using Row = QPair<QString, QString>;

    static void addVersion(const QString& name, const QString& version);
    static void addBuildInfo(const QString& name, const QString& value);
    static QList<Row> versions();
    static QList<Row> buildInfo();
    // Opens the dialog, or raises the one already open; it deletes itself when closed.
    static QDialog* show();

private:
    AboutWindow() = delete;
};
