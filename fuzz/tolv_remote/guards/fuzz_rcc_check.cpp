// Feeds arbitrary bytes to the bundle check. What it accepts is then handed to Qt's resource parser from
// memory that ends right before an unreadable page, and its whole tree is walked and read, so a read past
// the bundle that the check let through crashes the run. Every file it accepts is also decoded as a
// picture, by its name and by its content, and a picture larger than the check let through fails the run.
#include "FuzzApplication.h"
#include "ZV_rcc_check.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QImageReader>
#include <QResource>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Holds bytes so that the first byte after them lies on a page that cannot be read.
class GuardedCopy {
public:
    GuardedCopy(const uint8_t* data, size_t size)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        dataPages = (size + page - 1) / page * page;
        length = dataPages + page;
        base = static_cast<uint8_t*>(mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base + dataPages, page, PROT_NONE);
        bytes = base + dataPages - size;
        memcpy(bytes, data, size);
    }
    ~GuardedCopy() { munmap(base, length); }

    uint8_t* bytes;

private:
    uint8_t* base;
    size_t dataPages;
    size_t length;
};

// Pixels of every image that a reader decodes, one after the other (an animation moves on as it reads).
qint64 decodedPixels(QImageReader& reader)
{
    qint64 pixels = 0;
    QImage image;
    const int count = std::max(reader.imageCount(), 1);
    for (int i = 0; i < count && reader.read(&image); ++i) {
        pixels += qint64(image.width()) * image.height();
        reader.jumpToNextImage();
    }
    return pixels;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startFuzzApplication("fuzz_rcc_check");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!checkRccBundle(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size))))
        return 0;
    GuardedCopy copy(data, size);
    const QString root = "/fuzz";
    if (!QResource::registerResource(copy.bytes, root))
        return 0;
    volatile uint8_t sum = 0;
    QDirIterator it(":" + root, QDir::AllEntries | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QResource resource(path);
        const uchar* bytes = resource.data();
        for (qint64 i = 0; bytes && i < resource.size(); ++i)
            sum = sum + bytes[i];
        QImageReader byName(path);
        QByteArray content = resource.uncompressedData();
        QBuffer buffer(&content);
        buffer.open(QIODevice::ReadOnly);
        QImageReader byContent(&buffer);
        for (QImageReader* reader : {&byName, &byContent})
            if (decodedPixels(*reader) > maxPicturePixels)
                abort();
    }
    QResource::unregisterResource(copy.bytes, root);
    return 0;
}
