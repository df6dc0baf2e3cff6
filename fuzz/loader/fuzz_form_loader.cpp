// Feeds arbitrary form text to the form loader: it builds what it can, records and indexes it, and the
// form is deleted again.
#include "ZVKGraphic.h"
#include "ZVKUiLoader.h"

#include <QApplication>
#include <QBuffer>

#include <cstdint>
#include <memory>

namespace {

void ignoreMessages(QtMsgType, const QMessageLogContext&, const QString&)
{}

} // namespace

// Font configuration keeps caches that it never frees; that is not ours to report.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qInstallMessageHandler(ignoreMessages);
    static int argc = 1;
    static char name[] = "fuzz_form_loader";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    Q_UNUSED(app);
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
