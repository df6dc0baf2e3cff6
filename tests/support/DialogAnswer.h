#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers the next modal dialog of class T that opens while this object lives: it looks for one every
// few milliseconds and hands the first it finds to answer, which must close it. Dialogs that open later
// are left alone.
template <typename T>
class DialogAnswer {
public:
    explicit DialogAnswer(std::function<void(T*)> answer)
    {
        QObject::connect(&poll, &QTimer::timeout, [this, answer] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<T*>(w);
                if (dialog && dialog->isVisible()) {
                    poll.stop();
                    seen = true;
                    answer(dialog);
                    return;
                }
            }
        });
        poll.start(10);
    }
    DialogAnswer(const DialogAnswer&) = delete;

    bool answered() const { return seen; }

private:
    QTimer poll;
    bool seen = false;
};

// Runs f from the application's own event loop and returns the loop's exit code; -99 when nothing ended
// the loop within a generous time.
inline int exitCodeOf(const std::function<void()>& f)
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(-99); });
    watchdog.start(30000);
    QTimer::singleShot(0, f);
    return QCoreApplication::exec();
}

// Whether something asked the application to end its event loop outside exitCodeOf: once asked, every
// new event loop returns at once.
inline bool exitRequested()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&loop] { loop.exit(7); });
    return loop.exec() != 7;
}
