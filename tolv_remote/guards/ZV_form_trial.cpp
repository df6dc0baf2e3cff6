/*
 * Writes a FormTrial as six "--name=value" arguments and reads them back. fromArguments refuses a
 * list that repeats a name, lacks one, adds another, or holds a value out of range. It fills a
 * local copy and assigns *trial only at the end, so a refused list leaves *trial as it was.
 */
#include "ZV_form_trial.h"

#include <QHash>

#include <limits>

namespace {

const QString bundleName = QStringLiteral("--bundle=");
const QString pageName = QStringLiteral("--page=");
const QString dpiName = QStringLiteral("--dpi=");
const QString dataName = QStringLiteral("--data-mib=");
const QString cpuName = QStringLiteral("--cpu-seconds=");
const QString wallName = QStringLiteral("--wall-seconds=");

// The output is written only when toInt parses the whole text without overflow and the value lies
// within low..high, both ends included.
bool readNumber(const QString& text, int low, int high, int* number)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return false;
    *number = value;
    return true;
}

} // namespace

QStringList FormTrial::arguments() const
{
    return {bundleName + bundlePath,
            pageName + QString("%1x%2").arg(pageSize.width()).arg(pageSize.height()),
            dpiName + QString::number(fontDpi),
            dataName + QString::number(dataMiB),
            cpuName + QString::number(cpuSeconds),
            wallName + QString::number(wallSeconds)};
}

bool FormTrial::fromArguments(const QStringList& arguments, FormTrial* trial)
{
    QHash<QString, QString> values;
    for (const QString& argument : arguments) {
        const int equals = argument.indexOf('=');
        // The key keeps its '=' so that it matches the name constants: "--dpi=96" gives key
        // "--dpi=" and value "96".
        if (!argument.startsWith("--") || equals < 0 || values.contains(argument.left(equals + 1)))
            return false;
        values.insert(argument.left(equals + 1), argument.mid(equals + 1));
    }
    const QStringList names{bundleName, pageName, dpiName, dataName, cpuName, wallName};
    // The count check together with the contains loop means exactly these six names, each once.
    if (values.size() != names.size())
        return false;
    for (const QString& name : names)
        if (!values.contains(name))
            return false;
    FormTrial read;
    read.bundlePath = values.value(bundleName);
    // "800x600" splits into "800" and "600"; "800x600x1" gives three parts and is refused.
    const QStringList sides = values.value(pageName).split('x');
    int width = 0, height = 0;
    if (sides.size() != 2 || !readNumber(sides.at(0), 1, maxPageSide, &width)
        || !readNumber(sides.at(1), 1, maxPageSide, &height))
        return false;
    read.pageSize = QSize(width, height);
    const int unbounded = std::numeric_limits<int>::max();
    if (!readNumber(values.value(dpiName), 1, 1000, &read.fontDpi)
        || !readNumber(values.value(dataName), 1, 1 << 20, &read.dataMiB)
        || !readNumber(values.value(cpuName), 1, unbounded, &read.cpuSeconds)
        || !readNumber(values.value(wallName), 1, unbounded, &read.wallSeconds))
        return false;
    *trial = read;
    return true;
}
