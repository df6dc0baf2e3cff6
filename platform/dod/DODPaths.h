#pragma once

#include <QString>

namespace DOD {

// Per-user file path: type 0 in the application's configuration folder, type 1 in its local data
// folder. The folder is created; the file is not.
QString userPath(int type, const QString& name);

} // namespace DOD
