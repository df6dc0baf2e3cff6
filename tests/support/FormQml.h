#pragma once

// A server's QML as the window tests hand it to the main window, and what they look at while it runs: a
// bundle compiled with Qt's resource compiler, a document that shows the bundle's own picture beside what
// a row tries, a form that shows the document in a view beside two widgets; the sockets the process holds
// and the windows Qt has.

#include "FormText.h"
#include "TempFiles.h"

#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QQuickWidget>
#include <QSet>
#include <QString>
#include <QWidget>
#include <QWindow>

#include <string>

#include <dirent.h>
#include <unistd.h>

// Sockets the process holds, counted from its descriptors without Qt's file engines.
inline int socketCount()
{
    int count = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    while (const dirent* entry = fds ? ::readdir(fds) : nullptr) {
        char target[64] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (::readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target).rfind("socket:", 0) == 0)
            ++count;
    }
    if (fds)
        ::closedir(fds);
    return count;
}

// The document a row runs: the bundle's own picture beside what the row tries; "settled" turns true 300 ms
// after it is made.
inline QByteArray formQml(const QString& imports, const QString& body)
{
    return QString("import QtQuick 2.12\n%1\n"
                   "Item {\n"
                   "    id: root\n"
                   "    width: 200; height: 120\n"
                   "    property bool settled: false\n"
                   "    property int ownStatus: own.status\n"
                   "    Image { id: own; source: \"pic.png\" }\n"
                   "%2\n"
                   "    Timer { interval: 300; running: true; onTriggered: root.settled = true }\n"
                   "}\n")
        .arg(imports, body)
        .toUtf8();
}

// A form of a label, a button and a QML view "formView" of the source.
inline QByteArray qmlViewForm(const QString& source = "qrc:/main.qml")
{
    return form(item("QLabel", "pumpLabel", "<property name=\"text\"><string>Pump 1</string></property>")
                + item("QPushButton", "pumpButton", "<property name=\"text\"><string>Start</string></property>")
                + item("QQuickWidget", "formView",
                       "<property name=\"source\"><url><string>" + source + "</string></url></property>"));
}

// A bundle compiled now with the resource compiler rcc from the files (path to content) and the picture
// pic.png, laid out in the folder, which is emptied first; empty when it does not compile.
inline QByteArray compileQmlBundle(const QString& rcc, const QString& folder, const QMap<QString, QByteArray>& files)
{
    QDir dir(folder);
    dir.removeRecursively();
    dir.mkpath(".");
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    picture.save(dir.filePath("pic.png"), "PNG");
    QString qrc = "<RCC><qresource prefix=\"/\"><file>pic.png</file>";
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        writeFile(dir.filePath(file.key()), file.value());
        qrc += "<file>" + file.key() + "</file>";
    }
    writeFile(dir.filePath("f.qrc"), (qrc + "</qresource></RCC>").toUtf8());
    if (QProcess::execute(rcc, {"--binary", "-o", dir.filePath("f.rcc"), dir.filePath("f.qrc")}) != 0)
        return QByteArray();
    return readFile(dir.filePath("f.rcc"));
}

inline QSet<QWindow*> allWindows()
{
    QSet<QWindow*> windows;
    for (QWindow* window : QGuiApplication::allWindows())
        windows << window;
    return windows;
}

// The process's windows that a form's QML may have: none but the offscreen windows of its views.
inline QSet<QWindow*> foreignWindows(const QSet<QWindow*>& before, QWidget* form)
{
    QSet<QWindow*> windows = allWindows() - before;
    for (auto* view : form->findChildren<QQuickWidget*>())
        windows.remove(view->quickWindow());
    return windows;
}

// Notes every window of the process that is ever exposed on the screen.
class ExposedWindows : public QObject {
public:
    ExposedWindows() { qApp->installEventFilter(this); }
    QList<QWindow*> exposed;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWindow*>(watched);
        if (window && event->type() == QEvent::Expose && window->isExposed() && !exposed.contains(window))
            exposed << window;
        return false;
    }
};
