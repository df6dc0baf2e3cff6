#include "ZV_passphrases.h"

#include "PIOwnFileAccess.h"

#include <QSettings>

namespace {

PIString phrase(const char* key, const char* fallback)
{
    // The settings file is the program's own, which a file guard may keep from every other access.
    const PIOwnFileAccess access;
    const QSettings settings("ZVK", "TolvRemote");
    return settings.value(QString("crypt/") + key, QString(fallback)).toString();
}

} // namespace

PIString discoveryPassPhrase()
{
    return phrase("discovery", "QRT_vlimb");
}

PIString sessionPassPhrase()
{
    return phrase("session", "PLW_rno");
}

PIString cachePassPhrase()
{
    return phrase("cache", "KDP_fenwo");
}
