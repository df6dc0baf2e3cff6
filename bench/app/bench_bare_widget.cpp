// The baseline of the start-up benchmark: a bare QApplication with one QWidget. It prints "shown" once the
// widget is shown and the event loop runs, then quits; with --idle it stays until it is ended.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool idle = argc > 1 && std::strcmp(argv[1], "--idle") == 0;
    QApplication app(argc, argv);
    QWidget widget;
    widget.resize(800, 480);
    widget.show();
    QTimer::singleShot(0, [idle] {
        std::printf("shown\n");
        std::fflush(stdout);
        if (!idle)
            QCoreApplication::quit();
    });
    return app.exec();
}
