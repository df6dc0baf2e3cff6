#pragma once

#include <QByteArray>

// What Qt may decode from the bytes of one file whose name ends in suffix, read from headers only, as Qt's
// image readers take the file: by the format its suffix names, or by its content when read without a name.
struct PictureSize {
    // Every image that one reading holds counts (an icon's sizes, an animation's frames): 0 when no image
    // reader takes the bytes, -1 when one does but the size is not known without decoding them; saturates
    // at 2^62.
    qint64 pixels = 0;
    // The bytes of a drawing, which Qt's SVG reader parses whole (inflated, when compressed) to learn its
    // size; 0 for other files.
    qint64 drawingBytes = 0;
};

// A drawing longer than drawingLimit is not parsed: its bytes are given, counted up to drawingLimit + 1,
// and no pixels.
PictureSize pictureSize(const QByteArray& bytes, const QByteArray& suffix, qint64 drawingLimit);
