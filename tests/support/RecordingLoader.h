#pragma once

#include <QList>
#include <QUiLoader>
#include <QWidget>

// Qt's form loader that lists the widgets in the order the form builder asks for them, as the panel's
// own form loader does; the list is a form's object list for the synchroniser.
class RecordingLoader : public QUiLoader {
public:
    using QUiLoader::QUiLoader;

    QList<QObject*> created;

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override
    {
        QWidget* widget = QUiLoader::createWidget(className, parent, name);
        if (widget)
            created.append(widget);
        return widget;
    }
};
