#include "QPIConfig.h"

#include <QFile>

QPIConfig::QPIConfig(const QString& path, QIODevice::OpenMode mode)
{
    QFile file(path);
    if (!(mode & QIODevice::ReadOnly) || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    opened = true;
    QString section;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed();
        leaves << Entry{section.isEmpty() ? name : section + '.' + name, line.mid(eq + 1).trimmed()};
    }
}

QString QPIConfig::getValue(const QString& name, const QString& fallback) const
{
    for (const Entry& e : leaves)
        if (e.name == name)
            return e.value;
    return fallback;
}
