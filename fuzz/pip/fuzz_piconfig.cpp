// Configuration files come with a commands database from whoever made it: any bytes give leaves without a
// crash, each with a name, a trimmed value and no line break inside, never more leaves than lines.
#include "PIConfig.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const PIByteArray text(data, int(size));
    const PIConfig config = PIConfig::fromText(text);
    if (!config.isOpen())
        std::abort();
    int lines = 1;
    for (size_t i = 0; i < size; ++i)
        lines += data[i] == '\n';
    if (int(config.allLeaves().size()) > lines)
        std::abort();
    for (const PIConfig::Entry& leaf : config.allLeaves()) {
        if (leaf.name.isEmpty() || leaf.name.contains("\n") || leaf.value.contains("\n"))
            std::abort();
        if (leaf.value.trimmed() != leaf.value)
            std::abort();
    }
    return 0;
}
