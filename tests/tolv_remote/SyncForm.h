#pragma once

// One copy of the test form sync_form.ui, its widgets listed in creation order as the panel's form loader
// lists them; a panel and a server each get their own copy.

#include <QFile>
#include <QUiLoader>
#include <QWidget>

#include <memory>

class RecordingLoader : public QUiLoader {
public:
    QList<QObject*> created;
    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override
    {
        QWidget* widget = QUiLoader::createWidget(className, parent, name);
        if (widget)
            created.append(widget);
        return widget;
    }
};

class FormCopy {
public:
    FormCopy()
    {
        QFile file(":/sync_form.ui");
        file.open(QIODevice::ReadOnly);
        RecordingLoader loader;
        form.reset(loader.load(&file));
        objects = loader.created;
    }
    QWidget* root() const { return form.get(); }
    template <typename T>
    T* get(const char* name) const
    {
        return form->findChild<T*>(QString::fromLatin1(name));
    }

    QList<QObject*> objects;

private:
    std::unique_ptr<QWidget> form;
};
