// Feeds whatever the graphics connection may carry to the plots of a form of plots. The first input byte
// picks the packet type (a point batch, a completion report, or the input taken whole as a packet), the
// rest is the body. A batch never adds more points to a curve than the bytes could hold.
#include "FuzzApplication.h"
#include "ZVKGraphic.h"
#include "ZVKUiLoader.h"
#include "ZV_graphics_feed.h"
#include "ZV_packets.h"

#include <QBuffer>
#include <QFile>

#include <cstdlib>

namespace {

ZVKUiLoader* loader = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startFuzzApplication("fuzz_graphics_feed");
    QFile file(ZV_PLOTS_FORM_UI);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    QByteArray form = file.readAll();
    QBuffer buffer(&form);
    buffer.open(QIODevice::ReadOnly);
    loader = new ZVKUiLoader;
    // Kept for the whole run, with the widgets the loader's lists point to.
    if (!loader->load(&buffer, nullptr) || loader->graphics.isEmpty())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    PIByteArray packet;
    switch (data[0] % 3) {
    case 0: packet << int32_t(TypeGraphicData); break;
    case 1: packet << int32_t(TypeGraphicDone); break;
    default: break;
    }
    packet.append(data + 1, int(size - 1));
    feedGraphicsPacket(*loader, packet);
    for (ZVKGraphic* plot : loader->graphics) {
        for (int i = 0; i < plot->graphicsCount(); ++i)
            if (plot->graphicData(i).size() > int(size / 16))
                std::abort();
        // Every input starts from empty curves.
        plot->reset();
    }
    return 0;
}
