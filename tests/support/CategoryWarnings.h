#pragma once

// Collects what is logged as a warning or worse in one logging category, from every thread, while it
// lives; the messages still reach the handler that was installed before. One at a time.

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

class CategoryWarnings {
public:
    explicit CategoryWarnings(const char* category) : category(category)
    {
        current = this;
        previous = qInstallMessageHandler(collect);
    }
    ~CategoryWarnings()
    {
        qInstallMessageHandler(previous);
        current = nullptr;
    }
    CategoryWarnings(const CategoryWarnings&) = delete;
    CategoryWarnings& operator=(const CategoryWarnings&) = delete;

    // The messages collected since the last call.
    QStringList take()
    {
        const QMutexLocker lock(&mutex);
        QStringList taken;
        taken.swap(messages);
        return taken;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        CategoryWarnings* self = current;
        if (self && type >= QtWarningMsg && context.category && self->category == context.category) {
            const QMutexLocker lock(&self->mutex);
            self->messages << text;
        }
        if (self && self->previous)
            self->previous(type, context, text);
    }

    static inline CategoryWarnings* current = nullptr;
    const QByteArray category;
    QtMessageHandler previous = nullptr;
    QMutex mutex;
    QStringList messages;
};
