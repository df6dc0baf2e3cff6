// A bound command comes with a server's form: parsing any text must neither fail nor loop.
#include "ZVKButton.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString command = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    QString device, packet;
    QVector<QVariant> args;
    ZVKButton::parseCommand(command, &device, &packet, &args);
    // Every argument is a piece of the text between the parentheses.
    if (args.size() > command.size() + 1)
        std::abort();
    return 0;
}
