// Received bytes against a pattern: the first byte gives the length of the pattern text that follows, the
// rest is what a device sent. Matching never crashes, and grows the values only up to the highest slot.
#include "ZV_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int textSize = qMin<int>(data[0], int(size) - 1);
    const QString pattern = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), textSize);
    const QByteArray received(reinterpret_cast<const char*>(data + 1 + textSize), int(size) - 1 - textSize);
    const QVector<ZV_Designer::CommandArgument> entries = packetArgumentsFromText(pattern);
    QVector<QVariant> values{QVariant(1), QVariant(2)};
    const bool matched = parseCommand(received, entries, values);
    if (values.size() > qMax(2, customArgumentsCount(entries)))
        std::abort();
    if (matched && received.size() < entries.size())
        std::abort();
    return 0;
}
