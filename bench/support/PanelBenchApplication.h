#pragma once

#include <QApplication>

// The application of a benchmark that runs the panel: offscreen unless a platform is named, running on without
// windows as the program does, and silent, since the panel's own diagnostics are not what is measured.
class PanelBenchApplication : public QApplication {
public:
    PanelBenchApplication(int& argc, char** argv) : QApplication(offscreenUnlessNamed(argc), argv)
    {
        setQuitOnLastWindowClosed(false);
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    }

private:
    // The platform has to be chosen before QApplication is constructed.
    static int& offscreenUnlessNamed(int& argc)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }
};
