#pragma once

#include "PIByteArray.h"
#include "PIMap.h"
#include "PIString.h"

// Index of the update packages in a package folder, keyed by host type (operating-system number and
// architecture, as hostType() writes them). Not locked: used from one thread.
class ZVPackages {
public:
    struct Package {
        PIString path; // full path; empty when the file could not be opened
        PIString name; // file name
        PIByteArray data; // contents, empty until loaded
    };

    // The process's store of the program's folder plus "/packages/Tolv_remote/", created on first use.
    static ZVPackages* instance();
    // A store of another folder.
    explicit ZVPackages(const PIString& folder);

    const PIString& packageFolder() const { return folder; }
    void reloadPackages();
    PIString packageNameForHost(const PIString& hostType) const;
    Package packageForHost(const PIString& hostType) const;
    // Reads the package's file once, if it has one.
    void loadPackageForHost(const PIString& hostType);
    // The name a package for that host carries, without extension.
    PIString genPackageNameForHost(int os, const PIString& arch) const;

private:
    PIString folder;
    PIMap<PIString, Package> packages;
};
