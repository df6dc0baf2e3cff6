/*
 * Converts element by element between the vector-based list and QStringList. join is delegated to
 * QStringList after a full copy, and contains is a linear search using PIString equality.
 */
#include "PIStringList.h"

#include <algorithm>

PIStringList PIStringList::fromQStringList(const QStringList& list)
{
    PIStringList r;
    r.reserve(list.size());
    for (const QString& s : list)
        r.push_back(s);
    return r;
}

QStringList PIStringList::toQStringList() const
{
    QStringList r;
    r.reserve(int(size()));
    for (const PIString& s : *this)
        r << s.toQString();
    return r;
}

bool PIStringList::contains(const PIString& s) const
{
    return std::find(begin(), end(), s) != end();
}

PIString PIStringList::join(const PIString& separator) const
{
    return toQStringList().join(separator.toQString());
}
