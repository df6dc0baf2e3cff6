// Feeds arbitrary form text to the form loader: it builds what it can, records and indexes it, and the
// form is deleted again.
#include "FuzzApplication.h"
#include "ZVKGraphic.h"
#include "ZVKUiLoader.h"

#include <QBuffer>

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QUICK_BACKEND", "software");
    startFuzzApplication("fuzz_form_loader");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray text(reinterpret_cast<const char*>(data), int(size));
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    ZVKUiLoader loader;
    std::unique_ptr<QWidget> form(loader.load(&buffer, nullptr));
    if (!form)
        return 0;
    loader.adjust(form.get());
    // Every recorded pointer is a live widget of the form.
    for (QObject* object : loader.objects)
        object->objectName();
    for (ZVKGraphic* plot : loader.graphics)
        plot->variableNames();
    for (auto it = loader.variableMap.cbegin(); it != loader.variableMap.cend(); ++it)
        for (const auto& place : it.value())
            place.first->variableNames().value(place.second);
    return 0;
}
