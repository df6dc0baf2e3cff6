#pragma once

// Qt's own form loader with the panel's widget factory: what a server's copy of a form is built as, Qt's
// builder setting each property in the form's order, with no guard and nothing done after the build.

#include "ZVKUiLoader.h"

#include <QHash>
#include <QUiLoader>
#include <QWidget>

#include <memory>

class PlainFormLoader : public QUiLoader {
public:
    QWidget* createWidget(const QString& className, QWidget* parent = nullptr, const QString& name = QString()) override
    {
        return factory.createWidget(className, parent, name);
    }

    // The class this loader makes for a class name, or null: what the form guard is to resolve against.
    const QMetaObject* classMade(const QString& className)
    {
        const auto found = made.constFind(className);
        if (found != made.cend())
            return *found;
        const std::unique_ptr<QWidget> widget(factory.createWidget(className));
        factory.objects.clear();
        const QMetaObject* meta = widget ? widget->metaObject() : nullptr;
        made.insert(className, meta);
        return meta;
    }

private:
    ZVKUiLoader factory;
    QHash<QString, const QMetaObject*> made;
};
