/*
 * Reads one graphics packet with PacketReader and applies it to the plots in the loader's
 * variableMap, where each variable name maps to pairs of a plot and a curve index.
 */
#include "ZV_graphics_feed.h"

#include "ZVKGraphic.h"
#include "ZVKUiLoader.h"
#include "ZV_packets.h"

void feedGraphicsPacket(const ZVKUiLoader& loader, const PIByteArray& packet)
{
    PacketReader in(packet);
    if (!in.isOk())
        return;
    switch (in.type()) {
    case TypeGraphicData: {
        ZV_Designer::PacketGraphicData batch;
        in >> batch;
        // The batch is applied only after it has read whole, so a rejected packet adds no point to
        // any plot.
        if (!in.isOk())
            return;
        for (const auto& place : loader.variableMap.value(batch.name.toQString())) {
            ZVKGraphic* plot = place.first;
            if (!plot)
                continue;
            for (const ZV_Designer::PacketGraphicData::Point& p : qAsConst(batch.points))
                plot->addPoint(QPointF(double(p.x), p.y), place.second, false);
            // Refitting and redrawing happen once per plot, after all of the batch's points have
            // been added.
            plot->findGraphicsRect(0, 0, 0, 0);
            plot->update(false);
        }
        break;
    }
    case TypeGraphicDone: {
        PIString name;
        in >> name;
        if (!in.isOk())
            return;
        const QString variable = name.toQString();
        for (const auto& place : loader.variableMap.value(variable))
            if (place.first)
                place.first->graphicDone(variable);
        break;
    }
    default: break;
    }
}
