#pragma once

// Screenshots for a person to look at, written only when ZV_SHOT_DIR names a folder.

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <QtTest>

// Where the shot fileName goes: a path in the ZV_SHOT_DIR folder, which is created; empty when ZV_SHOT_DIR
// is not set and no shots are wanted.
inline QString shotPath(const QString& fileName)
{
    const QString dir = qEnvironmentVariable("ZV_SHOT_DIR");
    if (dir.isEmpty())
        return QString();
    QDir().mkpath(dir);
    return QDir(dir).filePath(fileName);
}

// Writes the shot to <name>@<scale>x.png, the scale being its device pixel ratio.
inline void saveShot(const QPixmap& shot, const QString& name)
{
    const QString path = shotPath(QStringLiteral("%1@%2x.png").arg(name, QString::number(shot.devicePixelRatio())));
    if (!path.isEmpty())
        QVERIFY(shot.save(path));
}

// What the widget shows, written as above; the widget is grabbed only when shots are wanted.
inline void saveShot(QWidget* widget, const QString& name)
{
    if (!qEnvironmentVariableIsEmpty("ZV_SHOT_DIR"))
        saveShot(widget->grab(), name);
}
