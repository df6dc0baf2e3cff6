#pragma once

#include <QPropertyAnimation>
#include <QTime>
#include <QWidget>

// Time-of-day picker: an hours dial (13 to 00 outside, 1 to 12 inside) beside a minutes dial (0 to 55);
// a touch selects a number and the hands of both dials turn to the selected time.
class ZVKClock : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(QTime time READ time WRITE setTime)
    Q_PROPERTY(float h__anim0 READ minuteHandAngle WRITE s_anim0 DESIGNABLE false)
    Q_PROPERTY(float h__anim1 READ hourHandAngle WRITE s_anim1 DESIGNABLE false)

public:
    explicit ZVKClock(QWidget* parent = nullptr);

    bool isReadOnly() const;
    // The selected hour and minute; a dial without a selection counts as 0.
    QTime time() const;
    // Angles of the hands as painted, in radians from the top, clockwise.
    float minuteHandAngle() const;
    float hourHandAngle() const;

    // Restarts both hand animations toward the hands' targets.
    void animate();

    int heightForWidth(int w) const override;
    bool hasHeightForWidth() const override;

private slots:
    void s_anim0(float v);
    void s_anim1(float v);
    // Called by the dials, by name, when the operator picks a number.
    void numSelected();

public slots:
    void enable();
    void disable();
    // The dials ignore the operator; setTime still works.
    void setReadOnly(bool y);
    // Takes the hour and minute; a time whose hour and minute are shown, or an invalid one, does nothing.
    void setTime(QTime t);

signals:
    void timeChanged(QTime time);

private:
    // One hand: width and length in fractions of the dial's ring radius, angles in radians.
    struct Arrow {
        float width;
        float length;
        float opacity;
        float targetAngle;
        float currentAngle;
    };
    class _NumericCircle;

    void init();

    _NumericCircle* hoursDial;
    _NumericCircle* minutesDial;
    QPropertyAnimation minuteAnimation;
    QPropertyAnimation hourAnimation;
};
