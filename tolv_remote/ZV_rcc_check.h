#pragma once

#include <QByteArray>
#include <QString>

// Whether a Qt binary resource bundle may be handed to Qt's resource parser, which trusts every offset
// inside it: the header is known, and every node that a lookup from the root can reach lies within the
// bundle together with its name and its data. A directory's children come after it and have no other
// parent, so the tree has no cycle. With a problem text, says why a bundle is refused.
bool checkRccBundle(const QByteArray& bundle, QString* problem = nullptr);
