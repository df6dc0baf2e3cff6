/*
 * Stamps each non-empty message with the local time and hands it, bounded in length, to the
 * desktop layer.
 */
#include "Notifications.h"

#include "DesktopLayer.h"

#include <QDateTime>

Notifications* Notifications::instance()
{
    static Notifications* source = new Notifications;
    return source;
}

QString Notifications::boundedText(const QString& text, int max)
{
    if (text.size() <= max)
        return text;
    // With max 5, "abcdefg" keeps four characters and gains the ellipsis: "abcd…", five in all.
    int kept = qMax(0, max - 1);
    // Never half a character outside the basic plane.
    if (kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.left(kept) + QChar(0x2026);
}

void Notifications::init()
{}

void Notifications::notify(QString s)
{
    if (s.isEmpty())
        return;
    DesktopLayer::instance()->notify(QDateTime::currentDateTime().toString(Qt::TextDate) + " - " + boundedText(s));
}
