#include "QPIConfig.h"

#include <QFile>

QPIConfig::QPIConfig(const QString& path, QIODevice::OpenMode mode)
{
    QFile file(path);
    if (!(mode & QIODevice::ReadOnly) || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    opened = true;
    QString section;
    bool first = true;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        // Editors may put a byte order mark before the first name.
        if (first && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        first = false;
        line = line.trimmed();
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
