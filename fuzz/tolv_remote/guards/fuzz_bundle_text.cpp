// Feeds arbitrary texts, as a server's form or diff holds them, to the confinement of rich texts and style
// sheets to the interface's bundle: the first byte picks the text format (or a style sheet), the rest is
// UTF-8. What comes out names nothing outside the bundle, so confining it once more changes nothing; a
// style sheet with nothing that could load or set anything (no escape, no "url", no property, no import)
// and no length past the bounds (its numbers made 1) comes out as it went in.
#include "FuzzApplication.h"
#include "ZV_bundle_text.h"

#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>

namespace {

bool mayNameSomething(const QString& sheet)
{
    return sheet.contains(QLatin1Char('\\')) || sheet.contains(QLatin1Char('@'))
        || sheet.contains(QLatin1String("url"), Qt::CaseInsensitive)
        || sheet.contains(QLatin1String("qproperty-"), Qt::CaseInsensitive);
}

} // namespace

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
        static const QRegularExpression number(QStringLiteral("\\d+"));
        const QString small = QString(text).replace(number, QStringLiteral("1"));
        if (!mayNameSomething(small) && confineStyleSheet(small) != small)
            std::abort();
        return 0;
    }
    const auto format = Qt::TextFormat(kind);
    const QString confined = confineText(text, format);
    if (confineText(confined, format) != confined)
        std::abort();
    return 0;
}
