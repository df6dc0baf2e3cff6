#pragma once

#include <QString>

// What the extra units of the start-up test saw while the program was being loaded.
struct StartupSeen {
    bool inited = false;
    QString organizationName;
    QString organizationDomain;
};

// Unit A: the state right after its own start-up object ran.
StartupSeen seenByUnitA();
// Unit B: the organisation name right after its start-up object ran, the unit having set it to "Local"
// just before.
QString nameAfterUnitBStartup();
