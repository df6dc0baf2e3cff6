#pragma once

#include <QByteArray>
#include <QString>

// Qt reads a file of a bundle whole whenever the file is opened, a compressed one into one buffer of the
// size it declares: each file may hold this much at most, inflated or stored,
constexpr qint64 maxBundleFileSize = 32 << 20;
// and the files of one bundle together this much.
constexpr qint64 maxBundleInflatedSize = 64 << 20;
// A picture decodes to four bytes a pixel however small its file: one picture of a bundle may have this
// many pixels (4096 × 4096, 64 MiB decoded; a panel's screen has about 2 million),
constexpr qint64 maxPicturePixels = qint64(1) << 24;
// and the pictures of one bundle together this many (128 MiB decoded).
constexpr qint64 maxBundlePicturePixels = qint64(1) << 25;
// Qt's SVG reader parses a whole drawing to learn its size, up to a second a megabyte: the drawings of one
// bundle, inflated, hold this much together.
constexpr qint64 maxBundleDrawingSize = 2 << 20;
// Qt decodes a picture read by its path once while its pixmap cache holds it: the cache is given room for
// the pictures of the registered bundle beside the 10 MiB it has for Qt's own, and no more. Qt's styles keep
// a picture there for every colour a widget's animation passes through: room that no bundle picture needs
// fills with those, and every paint then writes to memory that has long gone cold.
constexpr int qtPictureCacheKiB = 10240;
constexpr int pictureCacheKiB(qint64 picturePixels)
{
    return qtPictureCacheKiB + int(picturePixels * 4 / 1024);
}

// Whether a Qt binary resource bundle may be handed to Qt's resource parser, which trusts every offset
// inside it: the header is known, and every node that a lookup from the root can reach lies within the
// bundle together with its name and its data. A directory's children come after it and have no other
// parent, so the tree has no cycle. Files hold, and compressed files declare, sizes within the bounds
// above. Every file that one of Qt's image readers takes is a picture, whose size the reader must give
// from the header, within the bounds above; a drawing's bytes count toward the drawings' bound. With a
// problem text, says why a bundle is refused; with picturePixels, how many pixels the pictures of a bundle
// that passes hold together.
bool checkRccBundle(const QByteArray& bundle, QString* problem = nullptr, qint64* picturePixels = nullptr);
