#include "SessionManager.h"

#include <QAbstractButton>
#include <QDataStream>
#include <QRect>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QUrl>

namespace {

// Only "true"/"false" and "1"/"0" count; anything else leaves the button alone.
bool readBool(const QVariant& value, bool* ok)
{
    const QString text = value.toString();
    *ok = true;
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    *ok = false;
    return false;
}

// An index the widget has; -1 for anything else.
int readIndex(const QVariant& value, int count)
{
    if (value.type() != QVariant::String && value.type() != QVariant::Int)
        return -1;
    bool ok = false;
    const int index = value.toString().toInt(&ok);
    return ok && index >= 0 && index < count ? index : -1;
}

// Whether bytes are a whole window geometry as QWidget::saveGeometry writes it (versions 1 to 3).
// restoreGeometry only checks the leading magic and version and takes the rest as it comes: cut-short
// bytes would shrink the window to a single pixel. (An empty normal geometry is what a window that was
// never shown saves; restoreGeometry copes with that one.)
bool isSavedGeometry(const QByteArray& bytes)
{
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0, minor = 0;
    stream >> magic >> major >> minor;
    if (magic != 0x1D9D0CB || major < 1 || major > 3)
        return false;
    QRect frame, normal, geometry(0, 0, 1, 1);
    qint32 screen = 0, screenWidth = 0;
    quint8 maximized = 0, fullScreen = 0;
    stream >> frame >> normal >> screen >> maximized >> fullScreen;
    if (major >= 2)
        stream >> screenWidth;
    if (major >= 3)
        stream >> geometry;
    return stream.status() == QDataStream::Ok && geometry.isValid();
}

} // namespace

SessionManager::SessionManager(const QString& file) : m_file(file)
{}

void SessionManager::setFile(const QString& file)
{
    m_file = file;
}

void SessionManager::addButton(QAbstractButton* button)
{
    add(Button, button);
}

void SessionManager::addTabWidget(QTabWidget* tabs)
{
    add(TabWidget, tabs);
}

void SessionManager::addStackedWidget(QStackedWidget* stack)
{
    add(StackedWidget, stack);
}

void SessionManager::addWindow(QWidget* window)
{
    add(Window, window);
}

QStringList SessionManager::entryKeys() const
{
    QStringList keys;
    for (const Entry& entry : entries)
        keys << key(entry);
    return keys;
}

void SessionManager::load(bool windowsOnly)
{
    if (m_file.isEmpty())
        return;
    const QSettings settings(m_file, QSettings::IniFormat);
    for (const Entry& entry : qAsConst(entries))
        if (entry.widget && (!windowsOnly || entry.kind == Window))
            restore(entry, settings);
}

void SessionManager::save()
{
    if (m_file.isEmpty())
        return;
    QSettings settings(m_file, QSettings::IniFormat);
    for (const Entry& entry : qAsConst(entries)) {
        QWidget* w = entry.widget;
        if (!w)
            continue;
        switch (entry.kind) {
        case Button: settings.setValue(key(entry), static_cast<QAbstractButton*>(w)->isChecked()); break;
        case TabWidget: settings.setValue(key(entry), static_cast<QTabWidget*>(w)->currentIndex()); break;
        case StackedWidget: settings.setValue(key(entry), static_cast<QStackedWidget*>(w)->currentIndex()); break;
        case Window: settings.setValue(key(entry), w->saveGeometry()); break;
        }
    }
}

void SessionManager::clear(bool withFile)
{
    entries.clear();
    if (withFile)
        m_file.clear();
}

void SessionManager::add(Kind kind, QWidget* widget)
{
    if (!widget || widget->objectName().isEmpty())
        return;
    entries.append({kind, widget->objectName(), widget});
}

QString SessionManager::key(const Entry& entry)
{
    static const char* const groups[] = {"button/", "tab/", "stack/", "window/"};
    // Names come from forms a server sends: escaped, so that none can reach another group or key.
    return QLatin1String(groups[entry.kind]) + QString::fromLatin1(QUrl::toPercentEncoding(entry.name));
}

void SessionManager::restore(const Entry& entry, const QSettings& settings)
{
    const QVariant value = settings.value(key(entry));
    if (!value.isValid())
        return;
    QWidget* w = entry.widget;
    switch (entry.kind) {
    case Button: {
        bool ok = false;
        const bool checked = readBool(value, &ok);
        if (ok)
            static_cast<QAbstractButton*>(w)->setChecked(checked);
        break;
    }
    case TabWidget: {
        auto* tabs = static_cast<QTabWidget*>(w);
        const int index = readIndex(value, tabs->count());
        if (index >= 0)
            tabs->setCurrentIndex(index);
        break;
    }
    case StackedWidget: {
        auto* stack = static_cast<QStackedWidget*>(w);
        const int index = readIndex(value, stack->count());
        if (index >= 0)
            stack->setCurrentIndex(index);
        break;
    }
    case Window:
        if (value.type() == QVariant::ByteArray && isSavedGeometry(value.toByteArray()))
            w->restoreGeometry(value.toByteArray());
        break;
    }
}
