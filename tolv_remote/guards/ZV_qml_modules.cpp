#include "ZV_qml_modules.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QUrl>
#include <QtQml/private/qqmljsast_p.h>
#include <QtQml/private/qqmljsastvisitor_p.h>
#include <QtQml/private/qqmljsengine_p.h>
#include <QtQml/private/qqmljslexer_p.h>
#include <QtQml/private/qqmljsparser_p.h>

namespace {

// Chosen by what a module can do: each of these only draws, lays out, animates and takes touches inside
// the view it is shown in, and every file or address it loads goes through the engine's interceptor, Qt's
// file engine or the engine's network access manager. QtQml and QtQml.Models are the language's own types
// and data models, built into the panel's libraries. A module is allowed in one major version: the first
// QtQuick.Controls, under the same name, is another module, whose menus are windows of Qt's widgets.
struct FormModule {
    const char* uri;
    int majorVersion;
};
const FormModule formModules[] = {
    {"QtQml", 2},           {"QtQml.Models", 2},       {"QtQuick", 2},
    {"QtQuick.Layouts", 1}, {"QtQuick.Controls", 2},   {"QtQuick.Templates", 2},
    {"QtQuick.Shapes", 1},  {"QtGraphicalEffects", 1},
};

// Where Qt installs those modules, and QtQuick.Window, which Qt's own combo box, menu and effects import for
// the size of the window they are shown in (a server's documents may not import it).
const char* const moduleFolders[] = {
    "QtQuick.2",      "QtQuick/Layouts",    "QtQuick/Controls.2", "QtQuick/Templates.2",
    "QtQuick/Shapes", "QtGraphicalEffects", "QtQuick/Window.2",
};

// Elements of the allowed modules that do what no form may: a window of its own, or a script on a thread
// of its own, which no watchdog interrupts and whose end the Qt thread would wait for.
const char* const refusedElements[] = {"ApplicationWindow", "Window", "WorkerScript"};

bool isRefusedElement(const QString& name)
{
    for (const char* refused : refusedElements) {
        if (name == QLatin1String(refused))
            return true;
    }
    return false;
}

QString dottedName(QQmlJS::AST::UiQualifiedId* id)
{
    QString name;
    for (; id; id = id->next)
        name += (name.isEmpty() ? QString() : QStringLiteral(".")) + id->name.toString();
    return name;
}

QString lastName(QQmlJS::AST::UiQualifiedId* id)
{
    QString name;
    for (; id; id = id->next)
        name = id->name.toString();
    return name;
}

// A file or folder import leads into the bundle (relative, or a "qrc:" address); any other scheme would
// name a folder of the machine, whose module definition could bring a plugin in.
bool isBundleImport(const QString& name)
{
    const QUrl url(name);
    return url.isRelative() || url.scheme() == QLatin1String("qrc");
}

class ImportCheck : public QQmlJS::AST::Visitor {
public:
    QString problem;

    bool visit(QQmlJS::AST::UiImport* import) override
    {
        if (import->importUri) {
            const QString uri = dottedName(import->importUri);
            if (!isFormModule(uri, import->version ? import->version->majorVersion : -1))
                problem = QStringLiteral("module %1 is not allowed in that version").arg(uri);
        } else if (!isBundleImport(import->fileName.toString())) {
            problem = QStringLiteral("import of %1 outside the bundle").arg(import->fileName);
        }
        return problem.isEmpty();
    }
    bool visit(QQmlJS::AST::UiObjectDefinition* object) override
    {
        return isAllowedElement(object->qualifiedTypeNameId);
    }
    bool visit(QQmlJS::AST::UiObjectBinding* object) override { return isAllowedElement(object->qualifiedTypeNameId); }
    void throwRecursionDepthError() override { problem = QStringLiteral("nested too deeply"); }

private:
    bool isAllowedElement(QQmlJS::AST::UiQualifiedId* type)
    {
        if (isRefusedElement(lastName(type)))
            problem = QStringLiteral("element %1 is not allowed").arg(dottedName(type));
        return problem.isEmpty();
    }
};

// The major number of a version written "2.12"; -1 for anything else ("auto", none).
int majorOf(const QString& version)
{
    bool number = false;
    const int major = version.section(QLatin1Char('.'), 0, 0).toInt(&number);
    return number ? major : -1;
}

// A script's ".import" lines.
class ScriptImports : public QQmlJS::Directives {
public:
    QString problem;

    void importFile(const QString& file, const QString&, int, int) override
    {
        if (!isBundleImport(file))
            problem = QStringLiteral("import of %1 outside the bundle").arg(file);
    }
    void importModule(const QString& uri, const QString& version, const QString&, int, int) override
    {
        if (!isFormModule(uri, majorOf(version)))
            problem = QStringLiteral("module %1 is not allowed in that version").arg(uri);
    }
};

bool refuse(QString* problem, const QString& why)
{
    if (problem)
        *problem = why;
    return false;
}

} // namespace

bool isFormModule(const QString& uri, int majorVersion)
{
    for (const FormModule& module : formModules) {
        if (uri == QLatin1String(module.uri) && majorVersion == module.majorVersion)
            return true;
    }
    return false;
}

QStringList qtModuleFolders()
{
    QStringList folders;
    for (const char* folder : moduleFolders)
        folders << QString::fromLatin1(folder);
    return folders;
}

bool isAllowedQtModuleFile(const QString& path)
{
    static const QString imports =
        QDir(QLibraryInfo::location(QLibraryInfo::Qml2ImportsPath)).canonicalPath() + QLatin1Char('/');
    if (imports.size() < 2 || !path.startsWith(imports))
        return false;
    const QString inside = path.mid(imports.size());
    if (QFileInfo(path).completeBaseName() == QLatin1String("ApplicationWindow"))
        return false;
    for (const char* folder : moduleFolders) {
        const QLatin1String name(folder);
        if (inside.startsWith(name) && inside.size() > name.size() && inside.at(name.size()) == QLatin1Char('/'))
            return true;
    }
    return false;
}

bool isAllowedQmlText(const QString& text, QmlText kind, QString* problem)
{
    QQmlJS::Engine engine;
    ScriptImports imports;
    engine.setDirectives(&imports);
    QQmlJS::Lexer lexer(&engine);
    lexer.setCode(text, 1, kind == QmlText::Document);
    QQmlJS::Parser parser(&engine);
    bool parsed = false;
    switch (kind) {
    case QmlText::Document: parsed = parser.parse(); break;
    case QmlText::Script: parsed = parser.parseProgram(); break;
    case QmlText::ScriptModule: parsed = parser.parseModule(); break;
    }
    // What does not parse would not load either.
    if (!parsed)
        return refuse(problem, QStringLiteral("does not parse"));
    if (!imports.problem.isEmpty())
        return refuse(problem, imports.problem);
    if (kind != QmlText::Document)
        return true;
    ImportCheck check;
    parser.ast()->accept(&check);
    if (!check.problem.isEmpty())
        return refuse(problem, check.problem);
    return true;
}

bool isAllowedQmldir(const QByteArray& text, QString* problem)
{
    for (const QByteArray& line : text.split('\n')) {
        QList<QByteArray> words = line.simplified().split(' ');
        if (words.value(0) == "optional")
            words.removeFirst();
        const QByteArray& keyword = words.value(0);
        if (keyword == "plugin")
            return refuse(problem, QStringLiteral("names a plugin"));
        const QString uri = QString::fromUtf8(words.value(1));
        if ((keyword == "import" || keyword == "depends")
            && !isFormModule(uri, majorOf(QString::fromUtf8(words.value(2)))))
            return refuse(problem, QStringLiteral("brings in module %1 in another version").arg(uri));
    }
    return true;
}
