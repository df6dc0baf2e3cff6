// The objects of one unit are built in the order they are defined: the first one below renames the
// organisation, the start-up object of the header comes next, and the last one reads the name and puts
// the old one back. A start-up that did its work again would have renamed the organisation to "ZVK".
#include "startup_units.h"

#include <QCoreApplication>

namespace {

QString nameBefore;
QString nameAfter;

struct RenameOrganization {
    RenameOrganization()
    {
        nameBefore = QCoreApplication::organizationName();
        QCoreApplication::setOrganizationName("Local");
    }
} const renameOrganization;

} // namespace

#include "ZV_base.h"

namespace {

struct ReadOrganization {
    ReadOrganization()
    {
        nameAfter = QCoreApplication::organizationName();
        QCoreApplication::setOrganizationName(nameBefore);
    }
} const readOrganization;

} // namespace

QString nameAfterUnitBStartup()
{
    return nameAfter;
}
