#pragma once

#include <QByteArray>
#include <QString>

// Qt inflates a compressed file of a bundle into one buffer of the size the file declares, whenever the file
// is opened: each file may declare this much at most,
constexpr qint64 maxBundleFileSize = 32 << 20;
// and the compressed files of one bundle together this much.
constexpr qint64 maxBundleInflatedSize = 64 << 20;

// Whether a Qt binary resource bundle may be handed to Qt's resource parser, which trusts every offset
// inside it: the header is known, and every node that a lookup from the root can reach lies within the
// bundle together with its name and its data. A directory's children come after it and have no other
// parent, so the tree has no cycle. Compressed files declare their size within the bounds above. With a
// problem text, says why a bundle is refused.
bool checkRccBundle(const QByteArray& bundle, QString* problem = nullptr);
