#include "ZV_settings.h"

#include "PIOwnFileAccess.h"

#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>

void restrictSettingsFile(const QSettings& settings)
{
    const PIOwnFileAccess access;
    const QString path = settings.fileName();
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Created empty, so nothing is readable before the rights are cut.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

OwnSettings::OwnSettings(const PIOwnFileAccess&) : QSettings(organization, application)
{
    restrictSettingsFile(*this);
}

OwnSettings::~OwnSettings()
{
    // QSettings' own destructor would write what is pending outside the access.
    sync();
}

void OwnSettings::sync()
{
    {
        const PIOwnFileAccess access;
        QSettings::sync();
    }
    warnIfNotWritten();
}

bool OwnSettings::event(QEvent* event)
{
    // Qt writes the changes of the event loop's last turn here.
    if (event->type() != QEvent::UpdateRequest)
        return QSettings::event(event);
    bool handled;
    {
        const PIOwnFileAccess access;
        handled = QSettings::event(event);
    }
    warnIfNotWritten();
    return handled;
}

void OwnSettings::warnIfNotWritten() const
{
    // Qt keeps the changes in memory and writes them with the next sync that can.
    if (status() == AccessError)
        qWarning() << "the panel's settings could not be written to" << fileName();
}
