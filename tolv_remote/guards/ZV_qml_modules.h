#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a server's QML may use, fixed here and not taken from what the machine has installed: the QML
// modules its documents may import, the folders of Qt's installed modules that those modules read (their
// own files import further modules of Qt's, which the server's documents may not), and the elements of
// those modules that are refused all the same.

// Whether a server's document may import the module (a dotted name such as "QtQuick.Layouts") in that major
// version; -1 stands for none given, which is never allowed, as Qt would take the newest installed.
bool isFormModule(const QString& uri, int majorVersion);

// The folders below Qt's QML import path that the allowed modules are loaded from, relative to it.
QStringList qtModuleFolders();

// Whether a file of Qt's installed QML modules may be loaded for a server's form: inside qtModuleFolders()
// and not one that makes a window. The path is absolute and already resolved.
bool isAllowedQtModuleFile(const QString& path);

// Whether a server's QML document (a ".qml" file, or text given to Qt.createQmlObject) or script (".js",
// or an ECMAScript module ".mjs") imports only allowed modules and makes no refused element; the reason
// otherwise.
enum class QmlText { Document, Script, ScriptModule };
bool isAllowedQmlText(const QString& text, QmlText kind, QString* problem = nullptr);

// Whether a module definition ("qmldir") of a server's names no plugin and brings in only allowed modules.
bool isAllowedQmldir(const QByteArray& text, QString* problem = nullptr);
