// Preloaded (LD_PRELOAD) into a program under measurement: once a visible widget named $ZV_TOUCH_TARGET is
// shown, and $ZV_TOUCH_SETTLE_MS later, it is touched $ZV_TOUCH_COUNT times at random spacing. Each press
// and each release is stamped on standard error as "zv-touch <ns>" (the steady clock, which every process
// of the machine shares) just before it leaves for the display; "zv-touch done" ends the series. Under X
// the touch goes through the display server (XTest), as a finger's does; on other platforms it enters Qt's
// queue of window-system events, as the platform plugin would put it there.
#include <QApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <chrono>
#include <cstdio>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int setting(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

void stamp(const char* what)
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "zv-touch %s%lld\n", what,
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stderr);
}

// Set by each touch, taken by the first write to a TCP socket after it.
std::atomic<bool> touchInFlight{false};

bool isTcpSocket(int fd)
{
    int type = 0;
    socklen_t size = sizeof type;
    sockaddr_storage address{};
    socklen_t addressSize = sizeof address;
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressSize) == 0
        && (address.ss_family == AF_INET || address.ss_family == AF_INET6);
}

void stampSent(int fd)
{
    if (touchInFlight.load(std::memory_order_relaxed) && isTcpSocket(fd) && touchInFlight.exchange(false))
        stamp("sent ");
}

class Toucher : public QObject {
public:
    explicit Toucher(QObject* parent)
        : QObject(parent), target(qEnvironmentVariable("ZV_TOUCH_TARGET")), left(2 * setting("ZV_TOUCH_COUNT", 80))
    {
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            display = XOpenDisplay(nullptr);
        connect(&timer, &QTimer::timeout, this, &Toucher::look);
        timer.start(100);
        qApp->installEventFilter(this);
    }
    ~Toucher() override
    {
        if (display)
            XCloseDisplay(display);
    }
    Toucher(const Toucher&) = delete;
    Toucher& operator=(const Toucher&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A press soon after the last one comes as a double click.
        const bool touched = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
            || event->type() == QEvent::MouseButtonDblClick;
        if (touched && watched == button && button)
            stamp("event ");
        return false;
    }

private:
    void look()
    {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (widget->objectName() == target && widget->isVisible()) {
                button = widget;
                timer.stop();
                QTimer::singleShot(setting("ZV_TOUCH_SETTLE_MS", 2000), this, &Toucher::touch);
                return;
            }
        }
    }

    void touch()
    {
        if (!button || left == 0) {
            std::fprintf(stderr, "zv-touch faults %ld\n", minorFaults() - faultsBefore);
            stamp("done ");
            return;
        }
        if (faultsBefore < 0)
            faultsBefore = minorFaults();
        const bool press = left % 2 == 0;
        const QPoint centre = button->rect().center();
        touchInFlight = true;
        if (display) {
            const QPoint global = button->mapToGlobal(centre);
            XTestFakeMotionEvent(display, -1, global.x(), global.y(), CurrentTime);
            XTestFakeButtonEvent(display, 1, press, CurrentTime);
            stamp("");
            XFlush(display);
        } else if (QWindow* window = button->window()->windowHandle()) {
            const QPoint local = button->mapTo(button->window(), centre);
            stamp("");
            QWindowSystemInterface::handleMouseEvent(
                window, local, button->mapToGlobal(centre), press ? Qt::LeftButton : Qt::NoButton,
                press ? Qt::LeftButton : Qt::NoButton, press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease);
        }
        --left;
        // A press is held briefly; touches follow each other at 40 to 120 ms.
        const int pause = press ? 30 : 40 + int(QRandomGenerator::global()->bounded(80));
        QTimer::singleShot(pause, this, &Toucher::touch);
    }

    // This thread's page faults that needed no reading from storage: each a page the kernel handed over.
    static long minorFaults()
    {
        rusage usage{};
        ::getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    }

    const QString target;
    long faultsBefore = -1;
    int left;
    Display* display = nullptr;
    QPointer<QWidget> button;
    QTimer timer;
};

void startTouching()
{
    // Made once the application exists, which owns it.
    QTimer::singleShot(0, qApp, [] { new Toucher(qApp); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startTouching)

// The program's writes to its sockets, the panel's (sendmsg) and the bare program's (write), passed on.
extern "C" ssize_t sendmsg(int fd, const msghdr* message, int flags)
{
    static const auto next = reinterpret_cast<ssize_t (*)(int, const msghdr*, int)>(dlsym(RTLD_NEXT, "sendmsg"));
    stampSent(fd);
    return next(fd, message, flags);
}

extern "C" ssize_t write(int fd, const void* bytes, size_t count)
{
    static const auto next = reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(dlsym(RTLD_NEXT, "write"));
    stampSent(fd);
    return next(fd, bytes, count);
}
