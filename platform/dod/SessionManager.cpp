#include "SessionManager.h"

#include "PIOwnFileAccess.h"

#include <QAbstractButton>
#include <QDataStream>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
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

// The normal geometry in bytes as QWidget::saveGeometry writes them (versions 1 to 3); an empty rectangle
// when they are not a whole geometry. restoreGeometry only checks the leading magic and version and takes
// the rest as it comes: cut-short bytes would shrink the window to a single pixel.
QRect savedNormalGeometry(const QByteArray& bytes)
{
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0, minor = 0;
    stream >> magic >> major >> minor;
    if (magic != 0x1D9D0CB || major < 1 || major > 3)
        return QRect();
    QRect frame, normal, geometry(0, 0, 1, 1);
    qint32 screen = 0, screenWidth = 0;
    quint8 maximized = 0, fullScreen = 0;
    stream >> frame >> normal >> screen >> maximized >> fullScreen;
    if (major >= 2)
        stream >> screenWidth;
    if (major >= 3)
        stream >> geometry;
    if (stream.status() != QDataStream::Ok || !geometry.isValid())
        return QRect();
    // A window that was never shown has no normal geometry of its own yet; in the normal state its
    // geometry is the same thing.
    if (!normal.isValid() && !maximized && !fullScreen && major >= 3)
        return geometry;
    return normal;
}

// The rectangle moved and, where it must, shrunk onto the available area of the screen it lies on (the
// primary screen when it lies on none), so that no part of the window is out of reach.
QRect onScreen(QRect rect)
{
    const QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return rect;
    const QRect area = screen->availableGeometry();
    rect.setSize(rect.size().boundedTo(area.size()));
    rect.moveLeft(qBound(area.left(), rect.left(), area.right() + 1 - rect.width()));
    rect.moveTop(qBound(area.top(), rect.top(), area.bottom() + 1 - rect.height()));
    return rect;
}

// Whether the file holds value under key already. Within one process QSettings hands back what was
// written in its own type; read from the file, a flag or an index comes back as text.
bool holds(const QSettings& settings, const QString& key, const QVariant& value)
{
    const QVariant stored = settings.value(key);
    if (value.type() == QVariant::ByteArray)
        return stored.type() == QVariant::ByteArray && stored.toByteArray() == value.toByteArray();
    return stored.isValid() && stored.type() != QVariant::ByteArray && stored.toString() == value.toString();
}

constexpr Qt::WindowStates notNormal = Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized;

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
    if (m_file.isEmpty() || entries.isEmpty())
        return;
    // The file is read as the program's own access, and the widgets are set once it is closed: setting
    // them may run other code.
    QList<QVariant> values;
    {
        const PIOwnFileAccess access;
        const QSettings settings(m_file, QSettings::IniFormat);
        for (const Entry& entry : qAsConst(entries))
            values << settings.value(key(entry));
    }
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].widget && (!windowsOnly || entries[i].kind == Window))
            restore(entries[i], values[i]);
}

void SessionManager::save()
{
    if (m_file.isEmpty() || entries.isEmpty())
        return;
    // Only the widgets' values are read meanwhile.
    const PIOwnFileAccess access;
    // A panel saves its session every second; an SD card must not be rewritten for values it holds.
    QSettings settings(m_file, QSettings::IniFormat);
    for (const Entry& entry : qAsConst(entries)) {
        QWidget* w = entry.widget;
        if (!w)
            continue;
        QVariant value;
        switch (entry.kind) {
        case Button: value = static_cast<QAbstractButton*>(w)->isChecked(); break;
        case TabWidget: value = static_cast<QTabWidget*>(w)->currentIndex(); break;
        case StackedWidget: value = static_cast<QStackedWidget*>(w)->currentIndex(); break;
        case Window:
            if (w->windowState() & notNormal)
                continue;
            value = w->saveGeometry();
            break;
        }
        if (!holds(settings, key(entry), value))
            settings.setValue(key(entry), value);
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

void SessionManager::restore(const Entry& entry, const QVariant& value)
{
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
    case Window: {
        // The geometry of a window shown full screen or maximised belongs to that state.
        const QRect normal = value.type() == QVariant::ByteArray ? savedNormalGeometry(value.toByteArray()) : QRect();
        if (normal.isValid() && !(w->windowState() & notNormal))
            w->setGeometry(onScreen(normal));
        break;
    }
    }
}
