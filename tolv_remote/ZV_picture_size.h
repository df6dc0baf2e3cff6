#pragma once

#include <QByteArray>

// How many pixels Qt may decode from the bytes of one file whose name ends in suffix, read from headers
// only, as Qt's image readers take the file: by the format its suffix names, or by its content when read
// without a name. Every image that one reading holds counts (an icon's sizes, an animation's frames). 0
// when no image reader takes the bytes, -1 when one does but the size is not known without decoding them;
// saturates at 2^62.
qint64 picturePixels(const QByteArray& bytes, const QByteArray& suffix);
