#pragma once

#include <QString>

namespace DOD {

// Installs on the application the translations of a language ("de", "de_DE"; the system's when empty):
// every "<name>_<language>.qm" of the resource folder ":/lang/", and Qt's own. A name that matches the
// country too wins over one of the bare language. Returns how many were installed.
int loadTranslations(const QString& lang);

} // namespace DOD
