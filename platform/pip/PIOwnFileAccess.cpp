#include "PIOwnFileAccess.h"

namespace {

// One per thread, in this one shared library for every user of it.
thread_local int depth = 0;

} // namespace

PIOwnFileAccess::PIOwnFileAccess()
{
    ++depth;
}

PIOwnFileAccess::~PIOwnFileAccess()
{
    --depth;
}

bool PIOwnFileAccess::isActive()
{
    return depth > 0;
}
