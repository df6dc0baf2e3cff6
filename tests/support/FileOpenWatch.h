#pragma once

// Notes every file opened in one folder while it lives (inotify), so that a test can tell whether anything
// read the files there; with more events, also what changed them, their rights, or put a file in place.

#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/inotify.h>
#include <unistd.h>

class FileOpenWatch {
public:
    explicit FileOpenWatch(const QString& folder, uint32_t events = IN_OPEN)
        : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd >= 0 && inotify_add_watch(fd, QFile::encodeName(folder).constData(), events) < 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~FileOpenWatch()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileOpenWatch(const FileOpenWatch&) = delete;
    FileOpenWatch& operator=(const FileOpenWatch&) = delete;

    bool isWatching() const { return fd >= 0; }

    // The names of the files opened (or met by another of the events) since the last call, in order; the
    // folder itself is left out.
    QStringList opened()
    {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        ssize_t length;
        while (fd >= 0 && (length = ::read(fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (!(event->mask & IN_ISDIR) && event->len > 0)
                    names << QFile::decodeName(event->name);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int fd;
};
