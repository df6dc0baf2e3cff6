// The form checker: tries a server's form once before the panel builds it, in a process of its own.
//
//   tolv_form_check --bundle=FILE --page=WxH --dpi=N --data-mib=N --cpu-seconds=N --wall-seconds=N < form.ui
//
// It closes every descriptor it inherited but the standard ones and sets its limits before it reads the form
// (an empty bundle names none), then, offscreen and under the panel's guards, registers the bundle, builds the
// form with the panel's loader, places it on a page of the given size in the panel's look, shows, lays out and
// paints it, and takes it down again. Status 0 means all of that finished; the panel reads nothing else.
#include "QtThreadWatchdog.h"
#include "RemoteClient.h"
#include "TolvRemote.h"
#include "ZVKUiLoader.h"
#include "ZVMainWindow.h"
#include "ZV_base.h"
#include "ZV_file_guard.h"
#include "ZV_form_painting.h"
#include "ZV_form_trial.h"
#include "ZV_process_limits.h"

#include <QApplication>
#include <QBuffer>
#include <QResource>
#include <QVBoxLayout>
#include <QWidget>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

enum Status : int { Shown = 0, NotBuilt = 1, BadArguments = 2, LimitsRefused = 3, BadInput = 4, NoBundle = 5 };

// The whole of standard input; false past maxSize.
bool readInput(int maxSize, QByteArray* input)
{
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got == 0)
            return true;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || input->size() + got > maxSize)
            return false;
        input->append(chunk, int(got));
    }
}

Status showOnce(const QByteArray& text, const FormTrial& trial)
{
    if (!trial.bundlePath.isEmpty() && !QResource::registerResource(trial.bundlePath))
        return NoBundle;
    FileGuard::arm();
    QWidget page;
    page.setStyleSheet(ZVMainWindow::formStyleSheet());
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    page.resize(trial.pageSize);
    ZVKUiLoader loader;
    QByteArray form = text;
    QBuffer buffer(&form);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<QWidget> built(loader.load(&buffer, nullptr));
    if (!built)
        return NotBuilt;
    layout->addWidget(built.get());
    loader.adjust(built.get());
    page.show();
    paintPlacedForm(&page, built.get());
    // What the form queued for its first turn of the event loop (a view's first frame) runs too.
    QCoreApplication::processEvents();
    // The form goes while the guard still holds, as in the panel: its scripts run as it goes.
    built.reset();
    FileGuard::disarm();
    return Shown;
}

} // namespace

int main(int argc, char** argv)
{
    if (!closeInheritedDescriptors())
        return LimitsRefused;
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    FormTrial trial;
    if (!FormTrial::fromArguments(arguments, &trial))
        return BadArguments;
    if (!limitProcess(trial.dataMiB, trial.cpuSeconds, trial.wallSeconds) || !endWithParent())
        return LimitsRefused;
    QByteArray form;
    if (!readInput(RemoteClient::maxFormSize, &form))
        return BadInput;

    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A QML view draws its scene offscreen as well, without a graphics context.
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QT_FONT_DPI", QByteArray::number(trial.fontDpi));
    initAbout();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QtThreadWatchdog watchdog;
    setUpPanelApplication();
    const Status status = showOnce(form, trial);
    // The verdict is the status: what the libraries would still do at exit (their leak reports among it) is
    // not the form's.
    std::_Exit(status);
}
