// Project files and packet variables come from disk and from other programs: any bytes either load or are
// refused, without a crash or an allocation from a count in the data; what loads saves and loads again
// unchanged.
#include "ZV_project.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

// In memory where the system has such a folder: saving syncs the file to disk.
QString scratchFolder()
{
    static const QString folder = [] {
        const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        QByteArray pattern = base.toLocal8Bit() + "/fuzz_project_XXXXXX";
        return QString::fromLocal8Bit(mkdtemp(pattern.data()));
    }();
    static const bool cleanedAtExit = std::atexit([] { QDir(scratchFolder()).removeRecursively(); }) == 0;
    Q_UNUSED(cleanedAtExit)
    return folder;
}

QStringList fields(const ZV_Designer::ServerProject& p)
{
    return QStringList{QString::number(p.version), p.scripts.join('\n'), p.ui, p.dat, p.var, p.cm, p.mainScript};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));

    const ZV_Designer::PacketVariable variable = ZV_Designer::PacketVariable::fromByteArray(bytes);
    const QByteArray once = variable.toByteArray();
    if (ZV_Designer::PacketVariable::fromByteArray(once).toByteArray() != once)
        std::abort();

    const QString path = scratchFolder() + "/in.proj";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();
    ZV_Designer::ServerProject project;
    if (!project.load(path, false))
        return 0;
    if (project.version <= 0)
        std::abort();
    const QString copy = scratchFolder() + "/copy.proj";
    ZV_Designer::ServerProject again;
    if (!project.save(copy) || !again.load(copy, false) || fields(again) != fields(project))
        std::abort();
    return 0;
}
