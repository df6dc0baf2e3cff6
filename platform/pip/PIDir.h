#pragma once

#include "PIFile.h"

#include <vector>

// A directory and its entries.
class PIDir {
public:
    explicit PIDir(const PIString& path = PIString()) : dirPath(path) {}

    const PIString& path() const { return dirPath; }
    // The entries, "." and ".." left out, ordered by name; empty for a missing directory.
    std::vector<PIFile::FileInfo> entries() const;

private:
    PIString dirPath;
};
