#pragma once

// What the build-time picture generators share: the canvas, the tile behind the program icons, and the
// writer of the finished pictures. Shapes only, no text, so no display or font is needed.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QString>

#include <cstdio>
#include <functional>
#include <initializer_list>

namespace pictures {

// A transparent picture of width × height pixels, painted antialiased by draw.
inline QImage drawn(int width, int height, const std::function<void(QPainter&)>& draw)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return image;
}

inline QLinearGradient verticalGradient(const QColor& top, const QColor& bottom, qreal height)
{
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

// The rounded square that a 128-pixel program icon stands on.
inline void drawTile(QPainter& p, const QColor& top, const QColor& bottom, qreal cornerRadius)
{
    p.setPen(Qt::NoPen);
    p.setBrush(verticalGradient(top, bottom, 128));
    p.drawRoundedRect(QRectF(4, 4, 120, 120), cornerRadius, cornerRadius);
}

struct Picture {
    const char* name;
    QImage image;
};

// The body of a generator's main: writes every picture as a PNG file of its name into the folder given as
// the only argument. Returns the process's exit code.
inline int writePictures(int argc, char** argv, std::initializer_list<Picture> pictures)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (const Picture& picture : pictures) {
        if (!picture.image.save(out.filePath(QString::fromLatin1(picture.name)), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", picture.name);
            return 1;
        }
    }
    return 0;
}

} // namespace pictures
