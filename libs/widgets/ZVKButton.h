#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QImage>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVariant>
#include <QVector>

class QPainter;

// Command button with a Gray/Yes/No colour state, faded colour changes, a delayed flash, identifier
// routing of its signals and slots, and an optional binding to a device command.
class ZVKButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(QColor downColor READ downColor WRITE setDownColor)
    Q_PROPERTY(QColor upColor READ upColor WRITE setUpColor)
    Q_PROPERTY(QColor grayColor READ grayColor WRITE setGrayColor)
    Q_PROPERTY(QColor yesColor READ yesColor WRITE setYesColor)
    Q_PROPERTY(QColor noColor READ noColor WRITE setNoColor)
    Q_PROPERTY(QColor h__currentColor READ currentColor WRITE setCurrentColor DESIGNABLE false)
    Q_PROPERTY(State state READ state WRITE setState)
    Q_PROPERTY(bool buttonVisible READ isButtonVisible WRITE setButtonVisible)
    Q_PROPERTY(bool autoGray READ isAutoGray WRITE setAutoGray)
    Q_PROPERTY(bool animated READ isAnimated WRITE setAnimated)
    Q_PROPERTY(int animationDuration READ animationDuration WRITE setAnimationDuration)
    Q_PROPERTY(int releaseDuration READ releaseDuration WRITE setReleaseDuration)
    Q_PROPERTY(QEasingCurve::Type animationCurve READ animationCurve WRITE setAnimationCurve)
    Q_PROPERTY(int blinkDelay READ blinkDelay WRITE setBlinkDelay)
    Q_PROPERTY(int clickID READ clickID WRITE setClickID)
    Q_PROPERTY(int yesID READ yesID WRITE setYesID)
    Q_PROPERTY(int noID READ noID WRITE setNoID)
    Q_PROPERTY(QString command READ command WRITE setCommand)

public:
    enum State : int { Gray = 0, Yes = 1, No = 2 };
    Q_ENUM(State)

    explicit ZVKButton(QWidget* parent = nullptr);
    ZVKButton(int id, const QString& text);

    QColor downColor() const { return m_downColor; }
    QColor upColor() const { return m_upColor; }
    QColor grayColor() const { return m_grayColor; }
    QColor yesColor() const { return m_yesColor; }
    QColor noColor() const { return m_noColor; }
    QColor currentColor() const { return m_currentColor; }
    State state() const { return m_state; }
    // Outside design mode the widget's own visibility.
    bool isButtonVisible() const;
    bool isAutoGray() const { return m_autoGray; }
    bool isAnimated() const { return m_animated; }
    int animationDuration() const { return m_animationDuration; }
    int releaseDuration() const { return m_releaseDuration; }
    QEasingCurve::Type animationCurve() const;
    int blinkDelay() const { return m_blinkDelay; }
    int clickID() const { return m_clickID; }
    int yesID() const { return m_yesID; }
    int noID() const { return m_noID; }
    QString command() const { return m_command; }

    // Flashes c blinkDelay ms from now, then fades back; a later call replaces a pending flash.
    void blink(const QColor& c);
    void animateColor(const QColor& c, bool release);
    // Records a state change and emits stateChanged and stateChangedID; the same state emits nothing.
    void applyState(State s);
    // "device.packet(a,b)": each output may be null; outputs are left alone for parts that are absent.
    static void parseCommand(QString command, QString* device, QString* packet, QVector<QVariant>* args);
    // Whether the commands database knows the bound command's packet; an empty command changes nothing.
    void checkConnected();
    void drawButton(QPainter& p);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void enable();
    void disable();
    void setClickID(int id);
    void setYesID(int id);
    void setNoID(int id);
    void setButtonVisible(bool yes);
    void setCommand(QString cmd);
    void setDownColor(QColor col);
    void setUpColor(QColor col);
    void setGrayColor(QColor col);
    void setYesColor(QColor col);
    void setNoColor(QColor col);
    // Values outside Gray, Yes and No are ignored.
    void setState(ZVKButton::State s);
    void setStateGray();
    void setStateYes();
    void setStateNo();
    void setStateYesOrNo(bool yes);
    void setStateYesOrGray(bool yes);
    void setStateNoOrYes(bool no);
    void setStateNoOrGray(bool no);
    void blinkYes();
    void blinkNo();
    void blinkYesOrNo(bool yes);
    void blinkNoOrYes(bool no);
    void enableID(int yes_id);
    void disableID(int yes_id);
    void setStateID(int yes_id, ZVKButton::State s);
    void setStateGrayID(int yes_id);
    void setStateYesID(int yes_id);
    void setStateNoID(int no_id);
    void setStateYesOrNoID(int yes_id, bool yes);
    void setStateYesOrGrayID(int yes_id, bool yes);
    void setStateNoOrYesID(int no_id, bool no);
    void setStateNoOrGrayID(int no_id, bool no);
    void setStateYesIDOrGray(int yes_id);
    void setStateYesIDOrNo(int yes_id);
    void setStateNoIDOrYes(int no_id);
    void setStateNoIDOrGray(int no_id);
    void blinkYesID(int yes_id);
    void blinkNoID(int no_id);
    void blinkYesOrNoID(int yes_id, bool yes);
    void blinkNoOrYesID(int no_id, bool no);
    // The colour to return to, without changing the state.
    void setColor(QColor col);
    // Shown at once, no fade.
    void setCurrentColor(QColor col);
    void setAutoGray(bool yes);
    void setAnimated(bool yes);
    void setAnimationDuration(int dur);
    void setReleaseDuration(int dur);
    void setAnimationCurve(QEasingCurve::Type curve);
    void setBlinkDelay(int dur);
    // The delayed slots click or toggle from the event loop, after the calling slot has returned.
    void delayedClick();
    void delayedToggle();
    void delayedClickID(int yes_id);
    void delayedToggleID(int yes_id);

signals:
    void clickedID(int id);
    void pressedID(int id);
    void releasedID(int id);
    void toggledID(int id, bool on);
    void stateChanged(ZVKButton::State state, ZVKButton::State prev_state);
    void stateChangedID(int id, ZVKButton::State state, ZVKButton::State prev_state);

protected:
    // For a host that edits forms (nothing in this library switches it on): buttonVisible then marks the
    // button instead of hiding it, and the face shows the bound command and whether the database knows it.
    void setDesignMode(bool on);

    void timerEvent(QTimerEvent* e) override;
    // A palette set from outside, by a form, is kept: its Button colour becomes the gray one (unless
    // grayColor was given) and the face goes on showing the state.
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private slots:
    void _clicked();
    void _toggled(bool on);

private:
    void init();
    void enterState(State s);
    void showColor(const QColor& c);
    void invokeQueued(const char* slot);

    QColor m_downColor = Qt::yellow;
    QColor m_upColor;
    QColor m_grayColor;
    QColor m_yesColor = Qt::green;
    QColor m_noColor = Qt::red;
    QColor m_currentColor;
    // What the face returns to after a press or a flash: the colour of the state on entry, or setColor's.
    QColor m_stateColor;
    QColor m_blinkColor;
    QPropertyAnimation m_colorAnimation;
    QString m_command;
    QImage m_connectedImage;
    QImage m_disconnectedImage;
    QImage m_invisibleImage;
    State m_state = Gray;
    int m_clickID = -1;
    int m_yesID = -1;
    int m_noID = -1;
    int m_blinkDelay = 500;
    int m_blinkTimer = 0;
    int m_animationDuration = 300;
    int m_releaseDuration = 1000;
    bool m_animated = true;
    bool m_autoGray = true;
    bool m_designMode = false;
    bool m_connected = true;
    bool m_buttonVisible = true;
    // grayColor and upColor are the palette's Button colour until they are given.
    bool m_grayFromPalette = true;
    bool m_upFromPalette = true;
    // The face's own palette change, as opposed to one set from outside.
    bool m_showingColor = false;
};
