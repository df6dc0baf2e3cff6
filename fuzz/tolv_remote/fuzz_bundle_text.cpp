// Feeds arbitrary texts, as a server's form or diff holds them, to the confinement of rich texts and style
// sheets to the interface's bundle: the first byte picks the text format (or a style sheet), the rest is
// UTF-8. What comes out names nothing outside the bundle, so confining it once more changes nothing.
#include "FuzzApplication.h"
#include "ZV_bundle_text.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startFuzzApplication("fuzz_bundle_text");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, int(size) - 1);
    const int kind = data[0] % 5;
    if (kind == 4) {
        const QString sheet = confineStyleSheet(text);
        if (confineStyleSheet(sheet) != sheet)
            std::abort();
        return 0;
    }
    const auto format = Qt::TextFormat(kind);
    const QString confined = confineText(text, format);
    if (confineText(confined, format) != confined)
        std::abort();
    return 0;
}
