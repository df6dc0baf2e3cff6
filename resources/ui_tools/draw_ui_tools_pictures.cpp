// Draws the pictures of the panel's "ui_tools" bundle (window, tray and menu icons) into the folder given
// as the only argument; the build runs it and bundles the result with ui_tools.qrc. Every picture is
// 128 x 128, large enough for a touch screen at twice the normal scale.
#include "draw_pictures.h"

#include <QPainterPath>

using namespace pictures;

namespace {

constexpr int side = 128;

QLinearGradient vertical(const QColor& top, const QColor& bottom)
{
    return verticalGradient(top, bottom, side);
}

// The round badge behind the dialog icons.
void drawDisc(QPainter& p, const QColor& top, const QColor& bottom)
{
    p.setPen(QPen(bottom.darker(130), 3));
    p.setBrush(vertical(top, bottom));
    p.drawEllipse(QPointF(64, 64), 58, 58);
}

QPen roundPen(const QColor& c, double width)
{
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The program: a lamp and a slide switch on a dark panel, as on the splash picture.
QImage program()
{
    return drawn(side, side, [](QPainter& p) {
        drawTile(p, QColor(44, 54, 88), QColor(24, 28, 48), 26);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 200, 40, 90));
        p.drawEllipse(QPointF(64, 46), 30, 30);
        p.setBrush(QColor(255, 200, 40));
        p.drawEllipse(QPointF(64, 46), 21, 21);
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawEllipse(QPointF(57, 39), 6, 6);
        p.setBrush(QColor(96, 186, 108));
        p.drawRoundedRect(QRectF(22, 84, 84, 28), 14, 14);
        p.setBrush(QColor(245, 245, 245));
        p.drawEllipse(QPointF(92, 98), 11, 11);
    });
}

// Typing an address: an input field with a caret and a pencil.
QImage addressEntry()
{
    return drawn(side, side, [](QPainter& p) {
        drawTile(p, QColor(54, 150, 200), QColor(30, 96, 160), 26);
        p.setPen(QPen(QColor(20, 60, 110), 3));
        p.setBrush(QColor(250, 250, 250));
        p.drawRoundedRect(QRectF(14, 38, 100, 40), 8, 8);
        // Four groups of an address, as bars with dots between them.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 70, 90));
        for (int i = 0; i < 3; ++i) {
            p.drawRoundedRect(QRectF(22 + i * 22, 52, 14, 12), 3, 3);
            p.drawEllipse(QPointF(39.5 + i * 22, 62), 2.5, 2.5);
        }
        p.setPen(roundPen(QColor(30, 96, 160), 3));
        p.drawLine(QPointF(90, 46), QPointF(90, 70));
        // The pencil, drawn along the x axis and turned into place.
        p.translate(80, 96);
        p.rotate(-40);
        p.setPen(QPen(QColor(30, 30, 36), 2));
        p.setBrush(QColor(255, 196, 60));
        p.drawRect(QRectF(-26, -8, 44, 16));
        p.setBrush(QColor(240, 130, 140));
        p.drawRoundedRect(QRectF(18, -8, 12, 16), 3, 3);
        QPainterPath tip;
        tip.moveTo(-26, -8);
        tip.lineTo(-42, 0);
        tip.lineTo(-26, 8);
        tip.closeSubpath();
        p.setBrush(QColor(240, 220, 180));
        p.drawPath(tip);
        p.setBrush(QColor(30, 30, 36));
        p.drawEllipse(QPointF(-39, 0), 3, 3);
    });
}

QImage cancel()
{
    return drawn(side, side, [](QPainter& p) {
        drawDisc(p, QColor(236, 92, 76), QColor(196, 44, 36));
        p.setPen(roundPen(Qt::white, 16));
        p.drawLine(QPointF(42, 42), QPointF(86, 86));
        p.drawLine(QPointF(86, 42), QPointF(42, 86));
    });
}

// A parcel with an arrow into it.
QImage archive()
{
    return drawn(side, side, [](QPainter& p) {
        p.setPen(QPen(QColor(120, 78, 30), 3));
        p.setBrush(vertical(QColor(222, 170, 100), QColor(190, 134, 66)));
        p.drawRoundedRect(QRectF(18, 48, 92, 70), 6, 6);
        p.setBrush(QColor(232, 188, 124));
        p.drawRoundedRect(QRectF(10, 32, 108, 22), 5, 5);
        // The arrow twice: a white outline, then the blue arrow inside it.
        for (const QPen& pen : {roundPen(Qt::white, 12), roundPen(QColor(40, 110, 190), 7)}) {
            p.setPen(pen);
            p.drawLine(QPointF(64, 6), QPointF(64, 90));
            p.drawLine(QPointF(44, 72), QPointF(64, 92));
            p.drawLine(QPointF(84, 72), QPointF(64, 92));
        }
    });
}

QImage information()
{
    return drawn(side, side, [](QPainter& p) {
        drawDisc(p, QColor(84, 150, 226), QColor(40, 100, 190));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(64, 36), 10, 10);
        p.drawRoundedRect(QRectF(55, 54, 18, 46), 6, 6);
    });
}

// The power sign.
QImage exitPicture()
{
    return drawn(side, side, [](QPainter& p) {
        drawDisc(p, QColor(92, 100, 118), QColor(56, 62, 78));
        p.setPen(roundPen(Qt::white, 12));
        // Qt counts angles counter-clockwise from three o'clock in 1/16 degree; the gap is at the top.
        p.drawArc(QRectF(32, 36, 64, 64), 62 * 16, -304 * 16);
        p.drawLine(QPointF(64, 26), QPointF(64, 62));
    });
}

// A key: ring with a hole, shaft and two teeth.
QImage password()
{
    return drawn(side, side, [](QPainter& p) {
        QPainterPath key, shaft, tooth, shortTooth;
        key.addEllipse(QPointF(36, 64), 28, 28);
        shaft.addRoundedRect(QRectF(58, 55, 62, 18), 4, 4);
        tooth.addRoundedRect(QRectF(90, 66, 11, 26), 2, 2);
        shortTooth.addRoundedRect(QRectF(106, 66, 11, 19), 2, 2);
        key = key.united(shaft).united(tooth).united(shortTooth);
        QPainterPath hole;
        hole.addEllipse(QPointF(30, 64), 11, 11);
        key = key.subtracted(hole);
        p.setPen(QPen(QColor(150, 100, 20), 3));
        p.setBrush(vertical(QColor(250, 208, 90), QColor(222, 158, 36)));
        p.drawPath(key);
    });
}

} // namespace

int main(int argc, char** argv)
{
    return writePictures(argc, argv,
                         {
                             {"ZV_tolv_remote.png", program()},
                             {"BX_designer.png", addressEntry()},
                             {"dialog-cancel.png", cancel()},
                             {"archive.png", archive()},
                             {"dialog-information.png", information()},
                             {"application-exit.png", exitPicture()},
                             {"dialog-password.png", password()},
                         });
}
