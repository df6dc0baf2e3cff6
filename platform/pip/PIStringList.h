/*
 * A std::vector of PIString with QStringList conversion, membership, joining and chained appends.
 * Public inheritance keeps every vector operation available.
 */
#pragma once

#include "PIString.h"

#include <QStringList>

#include <initializer_list>
#include <vector>

// Ordered list of texts.
class PIStringList : public std::vector<PIString> {
public:
    PIStringList() = default;
    PIStringList(std::initializer_list<PIString> list) : std::vector<PIString>(list) {}
    static PIStringList fromQStringList(const QStringList& list);
    QStringList toQStringList() const;

    bool contains(const PIString& s) const;
    PIString join(const PIString& separator) const;
    PIStringList& operator<<(const PIString& s)
    {
        push_back(s);
        return *this;
    }
};
