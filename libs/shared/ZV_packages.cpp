/*
 * Indexes the files in a package folder whose names start with the package prefix, keyed by a host
 * type built from the operating system and architecture in each name. The index holds names and
 * paths. loadPackageForHost reads a file's bytes on demand and keeps them until the next reload
 * clears the index.
 */
#include "ZV_packages.h"

#include "PICout.h"
#include "PIDir.h"
#include "PIFile.h"
#include "ZV_buildinfo.h"
#include "ZV_structs.h"

#include <QCoreApplication>
#include <QMetaEnum>

namespace {

const char* const packagePrefix = "ZVK_Tolv_remote_" ZV_VERSION;

} // namespace

ZVPackages* ZVPackages::instance()
{
    static ZVPackages* const store = new ZVPackages(
        PIString::fromUTF8(QCoreApplication::applicationDirPath().toUtf8().constData()) + "/packages/Tolv_remote/");
    return store;
}

ZVPackages::ZVPackages(const PIString& folder) : folder(folder)
{
    reloadPackages();
}

void ZVPackages::reloadPackages()
{
    packages.clear();
    const PIString prefix(packagePrefix);
    for (const PIFile::FileInfo& info : PIDir(folder).entries()) {
        if (!(info.flags & PIFile::FileInfo::File))
            continue;
        const PIString name = info.name();
        if (!name.startsWith(prefix))
            continue;
        // The name after the prefix and its '_', with the extension and its dot cut: prefix +
        // "_linux_x86_64.zip" gives "linux_x86_64". The first '_' splits this into OS "linux" and
        // architecture "x86_64". A name without '_' gives an unknown OS, and its whole rest
        // becomes the architecture.
        PIString s = name.mid(prefix.size() + 1);
        s.cutRight(info.extension().size() + 1);
        const int i = s.find("_");
        const PIString osText = i < 0 ? PIString() : s.left(i);
        const PIString arch = i < 0 ? s : s.mid(i + 1);
        Package& entry = packages[hostType(OSByName(osText), arch)];
        // A later file with the same key replaces the earlier one whole, also when it cannot be opened.
        entry = Package();
        entry.name = name;
        PIFile file(info.path, PIFile::ReadOnly);
        if (file.isOpened())
            entry.path = info.path;
        piCout << "Found package for" << osText << arch << "(" << PIString::readableSize(info.size) << ")";
    }
}

PIString ZVPackages::packageNameForHost(const PIString& hostType) const
{
    return packages.value(hostType).name;
}

ZVPackages::Package ZVPackages::packageForHost(const PIString& hostType) const
{
    return packages.value(hostType);
}

void ZVPackages::loadPackageForHost(const PIString& hostType)
{
    // operator[] adds an empty entry for an unknown host type; that entry has no path, so the call
    // returns at once.
    Package& entry = packages[hostType];
    if (entry.path.isEmpty() || !entry.data.isEmpty())
        return;
    PIFile file(entry.path, PIFile::ReadOnly);
    if (file.isOpened())
        entry.data = file.readAll();
}

PIString ZVPackages::genPackageNameForHost(int os, const PIString& arch) const
{
    const QMetaEnum osEnum = QMetaEnum::fromType<ZV_Server::OSType>();
    const char* key = osEnum.valueToKey(os);
    // The enum key without its first three characters: OS_Linux gives "Linux". MacOS becomes
    // "Darwin", a name that OSByName also accepts. An unknown number gives an empty OS part.
    PIString osName = key ? PIString(key).mid(3) : PIString();
    osName.replaceAll("MacOS", "Darwin");
    return PIString(packagePrefix) + "_" + osName + "_" + arch;
}
