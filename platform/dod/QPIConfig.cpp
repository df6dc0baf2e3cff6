/*
 * Wraps PIConfig for Qt code: its leaves are converted to QString once, at construction, and
 * lookups by name go through PIConfig.
 */
#include "QPIConfig.h"

QPIConfig::QPIConfig(const QString& path, QIODevice::OpenMode mode)
    : config(path, (mode & QIODevice::ReadOnly) ? PIIODevice::ReadOnly : PIIODevice::WriteOnly)
{
    for (const PIConfig::Entry& e : config.allLeaves())
        leaves << Entry{e.name.toQString(), e.value.toQString()};
}

QString QPIConfig::getValue(const QString& name, const QString& fallback) const
{
    return config.getValue(name, fallback).toQString();
}
