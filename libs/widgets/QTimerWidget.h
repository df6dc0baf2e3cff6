#pragma once

#include <QWidget>

// An invisible timer for forms: wired with the form's own connections, it ticks once or repeatedly.
// Slots ending in "ID" act only when their first argument equals setID; tickID carries emitID.
class QTimerWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int emitID READ emitID WRITE setEmitID)
    Q_PROPERTY(int setID READ setID WRITE setSetID)
    Q_PROPERTY(int interval READ interval WRITE setInterval)

public:
    explicit QTimerWidget(QWidget* parent = nullptr);

    int emitID() const { return m_emitID; }
    int setID() const { return m_setID; }
    int interval() const { return m_interval; }
    // Whether expiries emit the signals; a muted timer keeps running.
    bool isTicking() const { return ticking; }
    bool isActive() const { return timer != -1; }

    QSize sizeHint() const override;

public slots:
    // These four mute and unmute the timer; they leave the widget's own enabled state alone.
    void enable();
    void disable();
    void setEnabled(bool on);
    void setDisabled(bool off);
    void setEmitID(int id);
    void setSetID(int id);
    // Takes effect at the next start.
    void setInterval(int msecs);
    // Starting while running restarts the period.
    void start();
    void startOnce();
    void stop();
    void enableID(int set_id);
    void disableID(int set_id);
    void setEnabledID(int set_id, bool on);
    void setDisabledID(int set_id, bool off);
    void setIntervalID(int set_id, int msecs);
    void startID(int set_id);
    void startOnceID(int set_id);
    void stopID(int set_id);

signals:
    void tick();
    void tickID(int id);

protected:
    void timerEvent(QTimerEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void startTicking(bool once);

    bool once = false;
    bool ticking = true;
    int m_emitID = -1;
    int m_setID = -1;
    int m_interval = 1000;
    int timer = -1;
    // Counts starts, so that an expiry can tell whether its tick started the timer again; Qt may hand
    // the new timer the id of the one that fired.
    unsigned starts = 0;
};
