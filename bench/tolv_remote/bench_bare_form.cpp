// The baseline of the panel's start-up and idle memory: a bare Qt program that loads the sample form and
// its bundle from disk with the panel's form loader and shows it full screen. It prints "shown" once the
// form is on screen (where the panel writes "recv ui") and "painted" after its first paint, then quits;
// with --idle it stays until it is ended. With --touch <port> it also stays, connected by one plain
// QTcpSocket to that port of 127.0.0.1, and writes eight bytes whenever the form's command button is pressed
// or released: the baseline of a touch reaching the server.
#include "ZVKUiLoader.h"
#include "ZVMainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QHostAddress>
#include <QResource>
#include <QScreen>
#include <QTcpSocket>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Says "painted" once, after the first paint of the widget it watches has ended.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(bool idle) : idle(idle) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            QTimer::singleShot(0, this, [this] {
                std::printf("painted\n");
                std::fflush(stdout);
                if (!idle)
                    QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const bool idle;
    bool seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    const bool touch = argc > 2 && std::strcmp(argv[1], "--touch") == 0;
    const bool idle = touch || (argc > 1 && std::strcmp(argv[1], "--idle") == 0);
    QApplication app(argc, argv);
    QResource::registerResource(ZV_SAMPLE_FORM_RCC);
    QFile file(ZV_SAMPLE_FORM_UI);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    ZVKUiLoader loader;
    const std::unique_ptr<QWidget> form(loader.load(&file));
    if (!form)
        return 1;
    QTcpSocket server;
    if (touch) {
        server.connectToHost(QHostAddress::LocalHost, quint16(std::atoi(argv[2])));
        if (!server.waitForConnected(5000))
            return 1;
        server.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto* button = form->findChild<QAbstractButton*>("buttonStart");
        if (!button)
            return 1;
        const auto send = [&server] { server.write("touched!", 8); };
        QObject::connect(button, &QAbstractButton::pressed, send);
        QObject::connect(button, &QAbstractButton::released, send);
    }
    // In the panel's type, as the panel's window shows every form.
    form->setStyleSheet(ZVMainWindow::formStyleSheet());
    FirstPaint painted(idle);
    form->installEventFilter(&painted);
    // Covering the screen as the panel does, also where no window manager takes the full-screen state.
    form->setGeometry(form->screen()->geometry());
    form->showFullScreen();
    std::printf("shown\n");
    std::fflush(stdout);
    return app.exec();
}
