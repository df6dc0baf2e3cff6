#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <QtTest>

// With ZV_SHOT_DIR set, writes what the widget shows to <dir>/<name>@<scale>x.png for a person to look at.
inline void saveShot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("ZV_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const QImage image = widget->grab().toImage();
    const QString scale = QString::number(widget->devicePixelRatioF());
    QVERIFY(image.save(QDir(dir).filePath(QStringLiteral("%1@%2x.png").arg(name, scale))));
}
