#pragma once

#include "ZV_form_trial.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>

// Runs the form checker on one form at a time, without ever waiting for it: the checker builds, shows and
// paints the form in a process of its own, under the trial's limits, and the form passes only when that
// process ends by itself with status 0 within the trial's time. Anything else, a crash, a signal of its
// limits, another status, or the panel stopping it at the trial's time, refuses the form; what it prints
// counts for nothing. A checker that cannot be started gives no verdict on the form.
class FormCheck : public QObject {
    Q_OBJECT
public:
    enum class Verdict { Passed, Refused, NotRun };
    Q_ENUM(Verdict)

    // The program's file name, beside the running program.
    static constexpr const char* programName = "tolv_form_check";

    explicit FormCheck(QObject* parent = nullptr);
    ~FormCheck() override;

    // The checker beside the running program unless set.
    QString program() const { return checker; }
    void setProgram(const QString& path) { checker = path; }

    // Starts trying the form; a trial under way is dropped first. The verdict comes by finished(), always
    // from the event loop, never before start() returns.
    void start(const QByteArray& form, const FormTrial& trial);
    // Drops the trial under way, whose verdict then never comes; its process is stopped and reaped later.
    void cancel();
    // From start() until the verdict is delivered or the trial dropped.
    bool isRunning() const { return process != nullptr || verdictDue; }

signals:
    // The reason is for the log.
    void finished(FormCheck::Verdict verdict, const QString& reason);

private:
    void processEnded(int exitCode, QProcess::ExitStatus status);
    void processFailed(QProcess::ProcessError error);
    void timeUp();
    void deliver(Verdict verdict, const QString& reason);
    // Lets a process go: stopped if it still runs, deleted once it has ended.
    static void release(QProcess* p);

    QString checker;
    QProcess* process = nullptr;
    QTimer clock;
    int wallSeconds = 0;
    bool timedOut = false;
    // A verdict posted and not yet delivered.
    bool verdictDue = false;
    // Tells a posted verdict apart from one of a trial dropped since.
    quint64 trialNumber = 0;
};
