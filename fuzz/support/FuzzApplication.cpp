#include "FuzzApplication.h"

#include <QApplication>

#include <string>

// Font configuration keeps caches that it never frees; that is not ours to report.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&)
{}

} // namespace

void ignoreQtMessages()
{
    qInstallMessageHandler(dropMessage);
}

void startFuzzApplication(const char* name)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ignoreQtMessages();
    static std::string program = name;
    static int argc = 1;
    static char* argv[] = {&program[0], nullptr};
    static QApplication* app = new QApplication(argc, argv);
    Q_UNUSED(app);
}
