// Draws the library's pictures into the folder given as the only argument: those of the widgets, bundled
// with widgets.qrc, and the shared icons and splash, bundled with shared.qrc. The build runs it.
#include "draw_pictures.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>

using namespace pictures;

namespace {

// A thick line with round ends.
void drawStroke(QPainter& p, QPointF from, QPointF to, qreal width, const QColor& colour)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
}

void fillCircle(QPainter& p, QPointF centre, qreal radius, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(centre, radius, radius);
}

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// A plug body with two pins pointing right, its cable leaving to the left.
void drawPlug(QPainter& p, double x, const QColor& body)
{
    p.setPen(QPen(QColor(40, 40, 40), 1.0));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(x, 4.5, 5, 7), 1.2, 1.2);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(x + 5, 5.5, 2.5, 1.5));
    p.drawRect(QRectF(x + 5, 9.0, 2.5, 1.5));
    p.setPen(QPen(QColor(40, 40, 40), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0.8, 8), QPointF(x, 8));
}

// A socket with its cable leaving to the right.
void drawSocket(QPainter& p, double x, const QColor& body)
{
    p.setPen(QPen(QColor(40, 40, 40), 1.0));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(x, 3.5, 5, 9), 1.2, 1.2);
    p.setPen(QPen(QColor(40, 40, 40), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x + 5, 8), QPointF(15.2, 8));
}

// A plug beside its socket, apart or joined.
QImage plugPicture(qreal socketX, qreal plugX, const QColor& colour)
{
    return drawn(16, 16, [&](QPainter& p) {
        drawSocket(p, socketX, colour);
        drawPlug(p, plugX, colour);
    });
}

QImage connected()
{
    return plugPicture(9, 3.5, QColor(60, 170, 70));
}

QImage disconnected()
{
    return plugPicture(10.5, 1.5, QColor(210, 60, 50));
}

// An eye, struck through.
QImage invisible()
{
    return drawn(16, 16, [](QPainter& p) {
        QPainterPath eye;
        eye.moveTo(1, 8);
        eye.quadTo(8, 0.5, 15, 8);
        eye.quadTo(8, 15.5, 1, 8);
        p.setPen(QPen(QColor(40, 40, 40), 1.2));
        p.setBrush(QColor(250, 250, 250));
        p.drawPath(eye);
        p.setBrush(QColor(70, 110, 190));
        p.drawEllipse(QPointF(8, 8), 2.6, 2.6);
        p.setPen(QPen(QColor(255, 255, 255), 3.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
        p.setPen(QPen(QColor(200, 40, 40), 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
    });
}

// The toolkit's badge: a ring with a tail on a teal tile.
QImage toolkitIcon()
{
    return drawn(128, 128, [](QPainter& p) {
        drawTile(p, QColor(38, 166, 154), QColor(0, 105, 92), 22);
        p.setPen(QPen(Qt::white, 14));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(60, 60), 31, 31);
        drawStroke(p, QPointF(74, 74), QPointF(100, 100), 14, Qt::white);
    });
}

// The interface designer: a pencil over a layout grid.
QImage designerIcon()
{
    return drawn(128, 128, [](QPainter& p) {
        drawTile(p, QColor(255, 167, 38), QColor(230, 81, 0), 22);
        for (qreal at : {44, 84}) {
            drawStroke(p, QPointF(at, 20), QPointF(at, 108), 3, withAlpha(Qt::white, 0.55));
            drawStroke(p, QPointF(20, at), QPointF(108, at), 3, withAlpha(Qt::white, 0.55));
        }
        // Along the diagonal from the lower left to the upper right: x is the length from the tip, y across.
        p.translate(34, 94);
        p.rotate(-45);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(66, 66, 66));
        p.drawRect(QRectF(14, -9, 66, 18));
        p.setBrush(QColor(239, 154, 154));
        p.drawRect(QRectF(80, -9, 12, 18));
        p.setBrush(QColor(255, 224, 178));
        p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(14, -9), QPointF(14, 9)}));
        p.setBrush(QColor(33, 33, 33));
        p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(5, -3.2), QPointF(5, 3.2)}));
    });
}

// A panel of lamps, a switch and a slider on a dark gradient.
QImage splash()
{
    return drawn(480, 270, [](QPainter& p) {
        p.fillRect(QRect(0, 0, 480, 270), verticalGradient(QColor(26, 35, 66), QColor(8, 12, 28), 270));
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(Qt::white, 0.06));
        p.drawRoundedRect(QRectF(24, 24, 432, 222), 18, 18);
        const QColor lamps[] = {QColor(255, 202, 40), QColor(102, 187, 106), QColor(239, 83, 80)};
        for (int i = 0; i < 3; ++i) {
            const QPointF centre(110 + i * 70, 92);
            fillCircle(p, centre, 30, withAlpha(lamps[i], 0.25));
            fillCircle(p, centre, 20, lamps[i]);
            fillCircle(p, centre - QPointF(6, 6), 6, withAlpha(Qt::white, 0.5));
        }
        p.setBrush(QColor(102, 187, 106));
        p.drawRoundedRect(QRectF(318, 66, 96, 52), 26, 26);
        fillCircle(p, QPointF(388, 92), 21, QColor(245, 245, 245));
        drawStroke(p, QPointF(80, 188), QPointF(400, 188), 10, withAlpha(Qt::white, 0.25));
        drawStroke(p, QPointF(80, 188), QPointF(290, 188), 10, QColor(66, 165, 245));
        fillCircle(p, QPointF(290, 188), 16, QColor(245, 245, 245));
    });
}

// A chevron pointing left, dark with a light rim so that it reads on light and dark tabs alike; drawn
// tall (1 : 1.8) because the tab bar shows it in a strip of its own height.
QImage arrowLeft()
{
    return drawn(36, 64, [](QPainter& p) {
        QPainterPath chevron;
        chevron.moveTo(26, 10);
        chevron.lineTo(10, 32);
        chevron.lineTo(26, 54);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255), 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(chevron);
        p.setPen(QPen(QColor(45, 45, 45), 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(chevron);
    });
}

QImage arrowRight()
{
    return arrowLeft().mirrored(true, false);
}

// A ring that fades from a solid head to a clear tail; turned while the plot loads, it reads as a spinner.
QImage progress()
{
    const int side = 128;
    return drawn(side, side, [](QPainter& p) {
        const QPointF centre(side / 2.0, side / 2.0);
        const double radius = side * 0.36, thickness = side * 0.13;
        // The rim behind the ring keeps it visible on a white and on a dark canvas.
        p.setPen(QPen(QColor(255, 255, 255, 200), thickness + 6));
        p.drawEllipse(centre, radius, radius);
        QConicalGradient fade(centre, 0);
        fade.setColorAt(0.0, QColor(30, 110, 210));
        fade.setColorAt(0.85, QColor(30, 110, 210, 0));
        fade.setColorAt(1.0, QColor(30, 110, 210, 0));
        p.setPen(QPen(QBrush(fade), thickness, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 0, 300 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 110, 210));
        p.drawEllipse(QPointF(centre.x() + radius, centre.y()), thickness / 2, thickness / 2);
    });
}

// A device box with a small display, two lamps and a cable leaving at the bottom; 64 pixels square.
QImage localDevice()
{
    return drawn(64, 64, [](QPainter& p) {
        p.setPen(QPen(QColor(40, 40, 40), 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(32, 50), QPointF(32, 62));
        p.setPen(QPen(QColor(40, 40, 40), 2.0));
        p.setBrush(QColor(84, 104, 132));
        p.drawRoundedRect(QRectF(5, 8, 54, 42), 6, 6);
        p.setBrush(QColor(160, 214, 168));
        p.drawRoundedRect(QRectF(12, 15, 40, 16), 2.5, 2.5);
        p.setPen(QPen(QColor(40, 90, 50), 1.6));
        p.drawLine(QPointF(16, 23), QPointF(36, 23));
        p.setPen(QPen(QColor(40, 40, 40), 1.2));
        p.setBrush(QColor(60, 170, 70));
        p.drawEllipse(QPointF(17, 41), 3.2, 3.2);
        p.setBrush(QColor(240, 190, 40));
        p.drawEllipse(QPointF(27, 41), 3.2, 3.2);
        p.setBrush(QColor(200, 200, 200));
        p.drawRoundedRect(QRectF(38, 38, 14, 6), 2, 2);
    });
}

// A square lamp layer, drawn in a 100 × 100 frame whatever its size in pixels. The four layers of a
// lamp line up: unlit lamp, lit lamp, glowing wire alone, halo alone, each on a transparent ground.
QImage lampLayer(int side, const std::function<void(QPainter&)>& draw)
{
    return drawn(side, side, [&](QPainter& p) {
        p.scale(side / 100.0, side / 100.0);
        draw(p);
    });
}

QRadialGradient radial(QPointF centre, qreal radius, QPointF focus, std::initializer_list<QPair<qreal, QColor>> stops)
{
    QRadialGradient gradient(centre, radius, focus);
    for (const auto& stop : stops)
        gradient.setColorAt(stop.first, stop.second);
    return gradient;
}

// Soft light round the lamp with short rays, leaving out the directions in which the lamp is held.
void drawHalo(QPainter& p, QPointF centre, qreal rayFrom, qreal rayTo, qreal openBelow)
{
    p.setPen(Qt::NoPen);
    p.setBrush(radial(
        centre, 50, centre,
        {{0.0, QColor(255, 240, 160, 120)}, {0.45, QColor(255, 232, 120, 100)}, {1.0, QColor(255, 220, 100, 0)}}));
    p.drawEllipse(centre, 50, 50);
    p.setPen(QPen(QColor(255, 214, 70, 190), 2.2, Qt::SolidLine, Qt::RoundCap));
    for (int k = 0; k < 16; ++k) {
        const double a = k * M_PI / 8; // from straight up, clockwise
        if (std::fabs(a - M_PI) < openBelow)
            continue;
        const QPointF direction(std::sin(a), -std::cos(a));
        p.drawLine(centre + direction * rayFrom, centre + direction * rayTo);
    }
}

// A pear-shaped bulb on a screw base.
QPainterPath bulbGlass()
{
    QPainterPath glass;
    glass.moveTo(39, 70);
    glass.cubicTo(39, 62, 24, 56, 24, 38);
    glass.arcTo(QRectF(24, 12, 52, 52), 180, -180);
    glass.cubicTo(76, 56, 61, 62, 61, 70);
    glass.closeSubpath();
    return glass;
}

QPainterPath bulbCoil()
{
    QPainterPath coil;
    coil.moveTo(44, 47);
    for (int i = 0; i < 6; ++i)
        coil.quadTo(45 + 2 * i, i % 2 ? 49.8 : 44.2, 46 + 2 * i, 47);
    return coil;
}

void drawBulbBase(QPainter& p)
{
    QLinearGradient metal(39, 0, 61, 0);
    metal.setColorAt(0, QColor(150, 150, 155));
    metal.setColorAt(0.4, QColor(225, 225, 230));
    metal.setColorAt(1, QColor(130, 130, 135));
    p.setPen(QPen(QColor(90, 90, 90), 0.8));
    p.setBrush(metal);
    p.drawRoundedRect(QRectF(39, 69, 22, 17), 2, 2);
    for (double y : {73.5, 77.5, 81.5})
        p.drawLine(QPointF(39.5, y + 1), QPointF(60.5, y - 1));
    p.setBrush(QColor(70, 70, 70));
    p.drawRoundedRect(QRectF(45, 85.5, 10, 5.5), 2, 2);
}

QImage bulbUnlit()
{
    return lampLayer(280, [](QPainter& p) {
        p.setPen(QPen(QColor(110, 110, 110), 1.0));
        p.setBrush(radial(QPointF(44, 32), 36, QPointF(40, 26),
                          {{0.0, QColor(255, 255, 255, 240)}, {1.0, QColor(200, 207, 215, 225)}}));
        p.drawPath(bulbGlass());
        p.setPen(QPen(QColor(80, 80, 80), 0.9));
        p.drawLine(QPointF(45, 69), QPointF(44, 47));
        p.drawLine(QPointF(55, 69), QPointF(56, 47));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(90, 90, 90), 1.0));
        p.drawPath(bulbCoil());
        p.setPen(QPen(QColor(255, 255, 255, 200), 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(30, 18, 40, 40), 110 * 16, 50 * 16);
        drawBulbBase(p);
    });
}

QImage bulbLit()
{
    return lampLayer(280, [](QPainter& p) {
        p.setPen(QPen(QColor(205, 150, 30), 1.0));
        p.setBrush(radial(QPointF(50, 40), 32, QPointF(50, 45),
                          {{0.0, QColor(255, 255, 240)}, {0.5, QColor(255, 240, 140)}, {1.0, QColor(255, 212, 70)}}));
        p.drawPath(bulbGlass());
        drawBulbBase(p);
    });
}

QImage bulbWire()
{
    return lampLayer(280, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(radial(QPointF(50, 47), 10, QPointF(50, 47),
                          {{0.0, QColor(255, 230, 140, 220)}, {1.0, QColor(255, 200, 80, 0)}}));
        p.drawEllipse(QPointF(50, 47), 10, 10);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 250, 225), 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(bulbCoil());
    });
}

QImage bulbHalo()
{
    return lampLayer(280, [](QPainter& p) { drawHalo(p, QPointF(50, 38), 31, 42, 0.9); });
}

// A round-headed light-emitting diode on two legs.
QPainterPath ledDome()
{
    QPainterPath dome;
    dome.moveTo(36, 62);
    dome.lineTo(36, 32);
    dome.arcTo(QRectF(36, 18, 28, 28), 180, -180);
    dome.lineTo(64, 62);
    dome.closeSubpath();
    return dome;
}

void drawLedRim(QPainter& p, const QColor& colour)
{
    p.setPen(QPen(QColor(110, 110, 110), 0.8));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(32, 60, 36, 7), 1.5, 1.5);
}

QImage ledUnlit()
{
    return lampLayer(287, [](QPainter& p) {
        p.setPen(QPen(QColor(90, 90, 90), 0.8));
        p.setBrush(QColor(185, 185, 190));
        p.drawRect(QRectF(41, 66, 3.5, 26));
        p.drawRect(QRectF(55.5, 66, 3.5, 22));
        p.setPen(QPen(QColor(110, 110, 110), 1.0));
        p.setBrush(radial(QPointF(46, 32), 30, QPointF(42, 26),
                          {{0.0, QColor(255, 255, 255, 240)}, {1.0, QColor(205, 212, 220, 225)}}));
        p.drawPath(ledDome());
        // The cup that holds the chip, and the post of the bond wire.
        p.setPen(QPen(QColor(80, 80, 80), 0.8));
        p.setBrush(QColor(120, 120, 125, 200));
        p.drawPolygon(QPolygonF(
            {QPointF(40, 60), QPointF(40, 46), QPointF(46, 44), QPointF(54, 44), QPointF(48, 46), QPointF(48, 60)}));
        p.drawRect(QRectF(53, 48, 4, 12));
        p.setPen(QPen(QColor(255, 255, 255, 200), 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(40, 52), QPointF(40, 34));
        drawLedRim(p, QColor(215, 218, 222));
    });
}

QImage ledLit()
{
    return lampLayer(287, [](QPainter& p) {
        p.setPen(QPen(QColor(205, 150, 30), 1.0));
        p.setBrush(radial(QPointF(50, 40), 28, QPointF(50, 43),
                          {{0.0, QColor(255, 255, 245)}, {0.5, QColor(255, 244, 160)}, {1.0, QColor(255, 214, 80)}}));
        p.drawPath(ledDome());
        drawLedRim(p, QColor(255, 225, 110));
    });
}

QImage ledWire()
{
    return lampLayer(287, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(radial(QPointF(50, 43), 9, QPointF(50, 43),
                          {{0.0, QColor(255, 240, 170, 230)}, {1.0, QColor(255, 210, 90, 0)}}));
        p.drawEllipse(QPointF(50, 43), 9, 9);
        p.setBrush(QColor(255, 253, 235));
        p.drawRect(QRectF(47, 41.5, 6, 3));
    });
}

QImage ledHalo()
{
    return lampLayer(287, [](QPainter& p) { drawHalo(p, QPointF(50, 36), 26, 38, 0.9); });
}

// A round recessed spot light seen from the front: bezel, reflector, lens.
QImage spotUnlit()
{
    return lampLayer(1280, [](QPainter& p) {
        const QPointF centre(50, 50);
        p.setPen(QPen(QColor(100, 100, 100), 0.6));
        QLinearGradient metal(20, 10, 80, 90);
        metal.setColorAt(0, QColor(240, 240, 240));
        metal.setColorAt(1, QColor(165, 165, 170));
        p.setBrush(metal);
        p.drawEllipse(centre, 40, 40);
        p.setBrush(radial(centre, 32, centre, {{0.0, QColor(120, 122, 128)}, {1.0, QColor(215, 215, 220)}}));
        p.drawEllipse(centre, 32, 32);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 90), 0.5));
        for (qreal r : {27.0, 22.0, 18.0})
            p.drawEllipse(centre, r, r);
        p.setPen(QPen(QColor(70, 70, 70), 0.6));
        p.setBrush(radial(centre, 14, QPointF(45, 45), {{0.0, QColor(150, 155, 165)}, {1.0, QColor(70, 74, 80)}}));
        p.drawEllipse(centre, 14, 14);
    });
}

QImage spotLit()
{
    return lampLayer(1280, [](QPainter& p) {
        const QPointF centre(50, 50);
        p.setPen(Qt::NoPen);
        p.setBrush(radial(centre, 32, centre,
                          {{0.0, QColor(255, 255, 250)}, {0.5, QColor(255, 246, 190)}, {1.0, QColor(255, 218, 100)}}));
        p.drawEllipse(centre, 32, 32);
        p.setPen(QPen(QColor(225, 175, 60), 0.6));
        p.setBrush(radial(centre, 14, centre, {{0.0, Qt::white}, {1.0, QColor(255, 248, 215)}}));
        p.drawEllipse(centre, 14, 14);
    });
}

QImage spotHalo()
{
    return lampLayer(1280, [](QPainter& p) { drawHalo(p, QPointF(50, 50), 42, 48, 0); });
}

} // namespace

int main(int argc, char** argv)
{
    return writePictures(argc, argv,
                         {
                             {"connected.png", connected()},      {"disconnected.png", disconnected()},
                             {"invisible.png", invisible()},      {"qt.png", toolkitIcon()},
                             {"ZV_designer.png", designerIcon()}, {"splash.png", splash()},
                             {"arrow-left.png", arrowLeft()},     {"arrow-right.png", arrowRight()},
                             {"progress.png", progress()},        {"local_device.png", localDevice()},
                             {"light_bulb_0.png", bulbUnlit()},   {"light_bulb_100.png", bulbLit()},
                             {"light_bulb_w.png", bulbWire()},    {"light_bulb_h.png", bulbHalo()},
                             {"light_led_0.png", ledUnlit()},     {"light_led_100.png", ledLit()},
                             {"light_led_w.png", ledWire()},      {"light_led_h.png", ledHalo()},
                             {"light_spot_0.png", spotUnlit()},   {"light_spot_100.png", spotLit()},
                             {"light_spot_h.png", spotHalo()},
                         });
}
