#pragma once

#include "PIString.h"

// What the host says about itself, read once.
class PISystemInfo {
public:
    static const PISystemInfo* instance();

    PIString osVersion;
    PIString hostName;

private:
    PISystemInfo();
};
