#include "ZV_base.h"
#include "startup_units.h"

#include <QCoreApplication>

namespace {

// Defined after the header's start-up object, so built after it ran.
const StartupSeen seen{__ZV_Base_Initializer__::inited, QCoreApplication::organizationName(),
                       QCoreApplication::organizationDomain()};

} // namespace

StartupSeen seenByUnitA()
{
    return seen;
}
