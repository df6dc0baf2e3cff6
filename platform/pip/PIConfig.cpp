/*
 * Parses UTF-8 configuration text, from a file or from memory, into an ordered list of name/value
 * leaves, and answers lookups by linear search. Both sources go through read(), which marks the
 * object opened. The constructor calls read() only when reading is requested and the file opens.
 */
#include "PIConfig.h"

#include <QBuffer>
#include <QFile>

PIConfig::PIConfig(const PIString& path, PIIODevice::DeviceMode mode)
{
    QFile file(path.toQString());
    if ((mode & PIIODevice::ReadOnly) && !path.isEmpty() && file.open(QIODevice::ReadOnly))
        read(file);
}

PIConfig PIConfig::fromText(const PIByteArray& text)
{
    QByteArray bytes = text.toQByteArray();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    PIConfig config;
    config.read(buffer);
    return config;
}

void PIConfig::read(QIODevice& device)
{
    opened = true;
    QString section;
    bool first = true;
    while (!device.atEnd()) {
        const QByteArray bytes = device.readLine();
        QString line = QString::fromUtf8(bytes.constData(), bytes.size());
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
        // The first '=' splits the name from the value, so "[net]" followed by "url = a=b" gives
        // the leaf "net.url" with value "a=b". A line without '=' or with an empty name is
        // skipped.
        const int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed();
        leaves.push_back({section.isEmpty() ? name : section + '.' + name, line.mid(eq + 1).trimmed()});
    }
}

PIString PIConfig::getValue(const PIString& name, const PIString& fallback) const
{
    for (const Entry& e : leaves)
        if (e.name == name)
            return e.value;
    return fallback;
}
