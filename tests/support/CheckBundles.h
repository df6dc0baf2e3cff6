#pragma once

// The bundles that tests/support compiles for the structure check, one per format version and compression
// of Qt's resource compiler, and the empty and QML ones (a user links zv_test_bundles).

#include "TempFiles.h"

#include <QByteArray>
#include <QString>

// The path of check_<variant>.rcc.
inline QString checkBundlePath(const QString& variant)
{
    return QString(ZV_CHECK_BUNDLES) + "/check_" + variant + ".rcc";
}

inline QByteArray checkBundle(const QString& variant)
{
    return readFile(checkBundlePath(variant));
}
