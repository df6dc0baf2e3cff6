// Patterns come from device databases and designer files: any text gives entries from which a command can
// be built and matched, and matching grows the values only within its bound.
#include "ZV_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    const QVector<ZV_Designer::CommandArgument> entries = packetArgumentsFromText(text);
    // A character gives at most one token, a token at most one 8-byte value.
    if (entries.size() > 8 * text.size())
        std::abort();
    const int count = customArgumentsCount(entries);
    if (count < 0)
        std::abort();
    QVector<QVariant> back;
    if (count > maxGrownArgumentSlot + 1) {
        // Too many slots to give values for: building fails, and matching grows the values no further
        // than its bound.
        if (!prepareCommand(entries, {}).isEmpty())
            std::abort();
        parseCommand(QByteArray(entries.size(), '\0'), entries, back);
        if (back.size() > maxGrownArgumentSlot + 1)
            std::abort();
        return 0;
    }
    QVector<QVariant> values;
    for (int i = 0; i < count; ++i)
        values << (i % 2 ? QVariant(-i * 77) : QVariant(i * 0.5));
    // With a value for every slot, every pattern the parser makes can be built, one byte per entry.
    const QByteArray command = prepareCommand(entries, values);
    if (command.size() != entries.size())
        std::abort();
    parseCommand(command, entries, back);
    if (back.size() > count)
        std::abort();
    return 0;
}
