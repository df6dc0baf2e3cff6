#include "ZV_form_check.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <cstring>

FormCheck::FormCheck(QObject* parent)
    : QObject(parent), checker(QCoreApplication::applicationDirPath() + '/' + programName)
{
    clock.setSingleShot(true);
    connect(&clock, &QTimer::timeout, this, &FormCheck::timeUp);
}

FormCheck::~FormCheck()
{
    // The processes still running are children of this object: deleting them stops them and reaps them.
    cancel();
}

void FormCheck::start(const QByteArray& form, const FormTrial& trial)
{
    cancel();
    ++trialNumber;
    timedOut = false;
    wallSeconds = trial.wallSeconds;
    process = new QProcess(this);
    // Without the addresses of the display or the desktop's bus: the checker opens no connection of its own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
        environment.remove(name);
    process->setProcessEnvironment(environment);
    // Nothing it prints is read: what it writes to its error output goes to the panel's, unbuffered here.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, &FormCheck::processEnded);
    connect(process, &QProcess::errorOccurred, this, &FormCheck::processFailed);
    process->start(checker, trial.arguments());
    // A program that cannot be started is reported from inside start().
    if (!process)
        return;
    process->write(form);
    process->closeWriteChannel();
    clock.start(wallSeconds * 1000);
}

void FormCheck::cancel()
{
    clock.stop();
    verdictDue = false;
    if (process)
        release(process);
    process = nullptr;
}

void FormCheck::processEnded(int exitCode, QProcess::ExitStatus status)
{
    if (timedOut)
        deliver(Verdict::Refused, QString("stopped after %1 s").arg(wallSeconds));
    else if (status == QProcess::CrashExit)
        deliver(Verdict::Refused, QString("ended by signal %1 (%2)").arg(exitCode).arg(strsignal(exitCode)));
    else if (exitCode != 0)
        deliver(Verdict::Refused, QString("exited with status %1").arg(exitCode));
    else
        deliver(Verdict::Passed, QString());
}

void FormCheck::processFailed(QProcess::ProcessError error)
{
    // Every other error is followed by the process's end.
    if (error == QProcess::FailedToStart)
        deliver(Verdict::NotRun, QString("%1 cannot be started: %2").arg(checker, process->errorString()));
}

void FormCheck::timeUp()
{
    timedOut = true;
    process->kill();
}

void FormCheck::deliver(Verdict verdict, const QString& reason)
{
    release(process);
    process = nullptr;
    clock.stop();
    verdictDue = true;
    const quint64 trial = trialNumber;
    QMetaObject::invokeMethod(
        this,
        [this, trial, verdict, reason] {
            if (!verdictDue || trial != trialNumber)
                return;
            verdictDue = false;
            emit finished(verdict, reason);
        },
        Qt::QueuedConnection);
}

void FormCheck::release(QProcess* p)
{
    p->disconnect();
    if (p->state() == QProcess::NotRunning) {
        p->deleteLater();
        return;
    }
    connect(p, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), p, &QObject::deleteLater);
    p->kill();
}
