#include "ZV_file_guard.h"

#include "DODPaths.h"
#include "PIOwnFileAccess.h"
#include "ZV_package_file.h"
#include "ZV_qml_modules.h"
#include "ZV_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QResource>
#include <QStandardPaths>
#include <QtCore/private/qabstractfileengine_p.h>
#include <QtCore/private/qfsfileengine_p.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

// Why here: a server's form and QML reach files through many elements and spellings (pictures, fonts,
// animations, styled and rich text, scripts, imports, style sheets), several of them on Qt's loader
// threads, and a list of them is never complete. Every one of them ends in Qt's file engine, which asks
// the installed handlers first: one rule at that point holds beneath all of them.

namespace {

Q_LOGGING_CATEGORY(lcFileGuard, "zvk.files", QtInfoMsg)

enum class Access { Refused, ReadOnly, Full };

// The path as the kernel resolves it: absolute, without ".", ".." or links. A name that does not exist
// yet resolves through the longest part of it that does, followed by plain names; empty when that is not
// possible (a ".." after a missing folder opens nothing either).
std::string resolved(std::string path)
{
    if (path.empty())
        return std::string();
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return std::string();
        path = std::string(cwd) + '/' + path;
    }
    std::vector<std::string> missing;
    for (;;) {
        char real[PATH_MAX];
        if (::realpath(path.c_str(), real)) {
            std::string result = real;
            for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
                if (*name == "..")
                    return std::string();
                if (name->empty() || *name == ".")
                    continue;
                if (result != "/")
                    result += '/';
                result += *name;
            }
            return result;
        }
        if (errno != ENOENT)
            return std::string();
        const size_t slash = path.find_last_of('/');
        missing.push_back(path.substr(slash + 1));
        path = slash == 0 ? std::string("/") : path.substr(0, slash);
    }
}

bool isWithin(const std::string& path, const std::string& folder)
{
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

struct Rule {
    std::string path;
    bool subtree;
    Access access;
    // One of the panel's own files or their folders: refused outside the panel's own file access.
    bool own;
};

// What one rule decides for a file, and whether it is one of the panel's own refused outside its access.
struct Decision {
    Access access;
    bool ownRefused;
};

class Rules {
public:
    void add(const QString& path, bool subtree, Access access, bool own = false)
    {
        const std::string real = resolved(QFile::encodeName(path).toStdString());
        if (!path.isEmpty() && !real.empty() && real != "/")
            rules.push_back({real, subtree, access, own});
    }

    // For the calling thread, inside the panel's own file access or not.
    Decision decide(const QString& fileName) const
    {
        const std::string spelled = QFile::encodeName(fileName).toStdString();
        const std::string path = resolved(spelled);
        if (path.empty())
            return {Access::Refused, false};
        // The kernel's own file systems, also where they only lead elsewhere (/proc/self/root/...).
        for (const char* system : {"/dev", "/proc", "/sys"}) {
            if (isWithin(path, system) || isWithin(spelled, system))
                return {Access::Refused, false};
        }
        const bool ownAccess = PIOwnFileAccess::isActive();
        // The rule of the deepest folder decides, so that a folder can be refused inside an allowed one; of
        // rules for the same path, the widest access, unless one keeps the file for the panel.
        Decision best{Access::Refused, false};
        size_t depth = 0;
        for (const Rule& rule : rules) {
            if (!(rule.subtree ? isWithin(path, rule.path) : path == rule.path))
                continue;
            const bool ownRefused = rule.own && !ownAccess;
            const Access access = ownRefused ? Access::Refused : rule.access;
            if (rule.path.size() > depth)
                best = {access, ownRefused};
            else if (best.ownRefused || ownRefused)
                best = {Access::Refused, true};
            else
                best.access = std::max(best.access, access);
            depth = std::max(depth, rule.path.size());
        }
        return best;
    }

    Access access(const QString& fileName) const { return decide(fileName).access; }

private:
    std::vector<Rule> rules;
};

// A bundle's module definition that names a plugin would have a library loaded from a folder of the
// machine: the whole definition stays out, and no plugin is looked for.
bool namesPlugin(const QString& resourcePath)
{
    const QString clean = QDir::cleanPath(resourcePath);
    if (!clean.endsWith(QLatin1String("/qmldir")) && clean != QLatin1String(":qmldir"))
        return false;
    const QResource resource(clean);
    if (!resource.isValid())
        return false;
    for (const QByteArray& line : resource.uncompressedData().split('\n')) {
        QList<QByteArray> words = line.simplified().split(' ');
        if (words.value(0) == "optional")
            words.removeFirst();
        if (words.value(0) == "plugin")
            return true;
    }
    return false;
}

// A file the guard allows in full: what it is copied, renamed or linked to, and the folders made or removed
// through it, must be allowed in full as well, so that nothing of it lands on a file kept from the caller.
class FullEngine : public QFSFileEngine {
public:
    FullEngine(const QString& name, std::shared_ptr<const Rules> rules) : QFSFileEngine(name), rules(std::move(rules))
    {}

    bool copy(const QString& newName) override { return isFull(newName) && QFSFileEngine::copy(newName); }
    bool rename(const QString& newName) override { return isFull(newName) && QFSFileEngine::rename(newName); }
    bool renameOverwrite(const QString& newName) override
    {
        return isFull(newName) && QFSFileEngine::renameOverwrite(newName);
    }
    bool link(const QString& newName) override { return isFull(newName) && QFSFileEngine::link(newName); }
    bool mkdir(const QString& dirName, bool createParents) const override
    {
        return isFull(dirName) && QFSFileEngine::mkdir(dirName, createParents);
    }
    bool rmdir(const QString& dirName, bool recurseParents) const override
    {
        return !recurseParents && isFull(dirName) && QFSFileEngine::rmdir(dirName, false);
    }

private:
    bool isFull(const QString& name) const { return rules->access(name) == Access::Full; }

    const std::shared_ptr<const Rules> rules;
};

// Qt's own data and the system's fonts and icons: read, never changed.
class ReadOnlyEngine : public QFSFileEngine {
public:
    using QFSFileEngine::QFSFileEngine;

    bool open(QIODevice::OpenMode mode) override
    {
        if (mode & QIODevice::WriteOnly) {
            setError(QFile::OpenError, QStringLiteral("Read-only while a server's form is shown"));
            return false;
        }
        return QFSFileEngine::open(mode);
    }
    bool remove() override { return false; }
    bool copy(const QString&) override { return false; }
    bool rename(const QString&) override { return false; }
    bool renameOverwrite(const QString&) override { return false; }
    bool link(const QString&) override { return false; }
    bool setSize(qint64) override { return false; }
    bool setPermissions(uint) override { return false; }
    bool setFileTime(const QDateTime&, FileTime) override { return false; }
    bool mkdir(const QString&, bool) const override { return false; }
    bool rmdir(const QString&, bool) const override { return false; }
};

// A file outside what the guard allows: absent, and nothing can be opened, listed or changed through it.
class RefusedEngine : public ReadOnlyEngine {
public:
    explicit RefusedEngine(const QString& name, std::shared_ptr<const Rules> rules)
        : ReadOnlyEngine(name), rules(std::move(rules))
    {}

    bool open(QIODevice::OpenMode) override
    {
        setError(QFile::OpenError, QStringLiteral("Refused while a server's form is shown"));
        return false;
    }
    FileFlags fileFlags(FileFlags) const override { return {}; }
    QString fileName(FileName type) const override
    {
        return type == CanonicalName || type == CanonicalPathName ? QString() : QFSFileEngine::fileName(type);
    }
    qint64 size() const override { return 0; }
    QDateTime fileTime(FileTime) const override { return QDateTime(); }
    uint ownerId(FileOwner) const override { return uint(-2); }
    QString owner(FileOwner) const override { return QString(); }
    QByteArray id() const override { return QByteArray(); }
    QStringList entryList(QDir::Filters, const QStringList&) const override { return QStringList(); }
    Iterator* beginEntryList(QDir::Filters, const QStringList&) override { return nullptr; }
    // QDir().mkpath(folder) asks the engine of the working folder to make another one.
    bool mkdir(const QString& dirName, bool createParents) const override
    {
        return rules->access(dirName) == Access::Full && QFSFileEngine::mkdir(dirName, createParents);
    }
    bool rmdir(const QString& dirName, bool recurseParents) const override
    {
        return !recurseParents && rules->access(dirName) == Access::Full && QFSFileEngine::rmdir(dirName, false);
    }

private:
    const std::shared_ptr<const Rules> rules;
};

// Null while the guard is off. Read on every thread that opens a file, replaced by arm() and disarm().
std::mutex rulesMutex;
std::shared_ptr<const Rules> currentRules;

std::shared_ptr<const Rules> rulesNow()
{
    const std::lock_guard<std::mutex> lock(rulesMutex);
    return currentRules;
}

void setRules(std::shared_ptr<const Rules> rules)
{
    const std::lock_guard<std::mutex> lock(rulesMutex);
    currentRules = std::move(rules);
}

// Refusals of the panel's own files since the guard was armed: the first ones are reported, so that a
// panel access outside its own file access shows, and a form that keeps trying does not fill the log.
std::atomic<int> ownRefusals{0};
constexpr int reportedOwnRefusals = 20;

void reportOwnRefusal(const QString& fileName)
{
    const int count = ++ownRefusals;
    if (count <= reportedOwnRefusals)
        qCWarning(lcFileGuard) << "the panel's own file refused outside the panel's own access:" << fileName;
    if (count == reportedOwnRefusals)
        qCWarning(lcFileGuard) << "further refusals of the panel's own files are not reported";
}

// Called by Qt for every file name it is about to make an engine for, on whichever thread: it must not
// reach a file through Qt itself, and it costs nothing while the guard is off.
class GuardHandler : public QAbstractFileEngineHandler {
public:
    QAbstractFileEngine* create(const QString& fileName) const override
    {
        const std::shared_ptr<const Rules> rules = rulesNow();
        if (!rules || fileName.isEmpty())
            return nullptr;
        if (fileName.startsWith(QLatin1Char(':'))) {
            if (!namesPlugin(fileName))
                return nullptr;
            qCDebug(lcFileGuard) << "bundle module with a plugin refused:" << fileName;
            return new RefusedEngine(fileName, rules);
        }
        const Decision decision = rules->decide(fileName);
        switch (decision.access) {
        case Access::Full: return new FullEngine(fileName, rules);
        case Access::ReadOnly: return new ReadOnlyEngine(fileName);
        case Access::Refused: break;
        }
        if (decision.ownRefused)
            reportOwnRefusal(fileName);
        else
            qCDebug(lcFileGuard) << "file refused:" << fileName;
        return new RefusedEngine(fileName, rules);
    }
};

// A file the panel writes, the lock file that Qt makes beside it and the folder they lie in: the panel's
// own, refused to every other access (a server's QML on the Qt thread included). Without the folder, a
// QSettings outside the panel's access finds nothing to write to and keeps its changes, instead of
// writing them alone over the file it could not read.
void addOwnFile(Rules& rules, const QString& path)
{
    rules.add(path, false, Access::Full, true);
    rules.add(path + ".lock", false, Access::Full, true);
    rules.add(path.left(path.lastIndexOf(QLatin1Char('/'))), false, Access::Full, true);
}

std::shared_ptr<const Rules> panelRules()
{
    auto rules = std::make_shared<Rules>();
    // Only the panel's own files, and those for its own access alone: a form's QML reaches files through
    // elements that read or write a path directly (a font, a drawing, a canvas saved), and the folders hold
    // what the panel trusts. Where QSettings keeps the settings of the organisation and the program on
    // this system is spelled out here, as a QSettings made to ask would read the file; the system's folders
    // and the organisation's file hold settings the panel only reads.
    const QString organization = OwnSettings::organization;
    const QString settingsFile = organization + '/' + OwnSettings::application + ".conf";
    const QStringList configFolders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString& folder : configFolders) {
        if (folder == configFolders.first())
            addOwnFile(*rules, folder + '/' + settingsFile);
        else
            rules->add(folder + '/' + settingsFile, false, Access::ReadOnly, true);
        rules->add(folder + '/' + organization + ".conf", false, Access::ReadOnly, true);
    }
    addOwnFile(*rules, DOD::userPath(0, "session"));
    for (const char* cached : {"form_ui", "form_rcc", "form_verdicts"})
        addOwnFile(*rules, DOD::userPath(1, cached));
    // The runtime folder holds other programs' files too: only itself, which Qt checks when asked where it
    // is, and the registered bundle, which Qt has mapped and which the panel alone replaces.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        rules->add(runtime, false, Access::Full);
        rules->add(runtime + "/zvk_tmp.rcc", false, Access::Full, true);
    }
    // A package is named by the server, so the whole folder; it is handed to the desktop to install, so a
    // form may not leave a file there.
    rules->add(packageFolder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                             QCoreApplication::applicationDirPath()),
               true, Access::Full, true);
    rules->add(QDir::currentPath() + "/tolv.conf", false, Access::ReadOnly);
    // Where the user's folders are, the download folder among them.
    rules->add(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/user-dirs.dirs", false,
               Access::ReadOnly);

    for (auto location : {QLibraryInfo::ArchDataPath, QLibraryInfo::DataPath, QLibraryInfo::PluginsPath,
                          QLibraryInfo::ImportsPath, QLibraryInfo::TranslationsPath})
        rules->add(QLibraryInfo::location(location), true, Access::ReadOnly);
    // Of the QML modules, only the folders of those a form may use: the others look absent, and so does
    // every plugin in them.
    const QString qmlModules = QLibraryInfo::location(QLibraryInfo::Qml2ImportsPath);
    rules->add(qmlModules, true, Access::Refused);
    rules->add(qmlModules, false, Access::ReadOnly);
    for (const QString& folder : qtModuleFolders())
        rules->add(qmlModules + '/' + folder, true, Access::ReadOnly);
    for (const char* folder : {"/usr/share/fonts", "/usr/local/share/fonts", "/usr/share/icons", "/usr/share/pixmaps",
                               "/usr/share/zoneinfo"})
        rules->add(QString::fromLatin1(folder), true, Access::ReadOnly);
    // The time zone, which Qt reads when a form's clock or date asks for the system's.
    for (const char* file : {"/etc/localtime", "/etc/timezone"})
        rules->add(QString::fromLatin1(file), false, Access::ReadOnly);
    return rules;
}

} // namespace

void FileGuard::arm()
{
    // Registered once; Qt asks it from then on, armed or not. The category reads its rules from files when
    // it is made, which must not happen inside the handler.
    static GuardHandler handler;
    lcFileGuard();
    // The rules are made with the previous ones (if any) still in force, as the panel's own access: each
    // folder they name is allowed to it.
    const PIOwnFileAccess access;
    ownRefusals = 0;
    setRules(panelRules());
}

void FileGuard::disarm()
{
    setRules(nullptr);
}

bool FileGuard::isArmed()
{
    return rulesNow() != nullptr;
}
