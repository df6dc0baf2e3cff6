// Feeds the package file-name rule every name a server may send, as UTF-16 text the way the wire carries
// it: what comes out is empty or a single name that stays inside the package folder.
#include "ZV_package_file.h"

#include <QDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), int(size / 2));
    const QString file = packageFileName(name);
    if (file.isEmpty())
        return 0;
    if (file.contains('/') || file == "." || file == ".." || !name.endsWith(file))
        std::abort();
    const QString folder = "/home/op/Downloads/ZVK/packages/Tolv_remote/";
    if (QFileInfo(QDir::cleanPath(folder + file)).path() + "/" != folder)
        std::abort();
    return 0;
}
