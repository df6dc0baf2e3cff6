#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPoint>
#include <QPropertyAnimation>

// Checkable slide switch: a bar with a knob that the operator taps or drags; its state is `checked`.
class ZVKSwitch : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool invertedAppearance READ invertedAppearance WRITE setInvertedAppearance)
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation)
    Q_PROPERTY(SwitchStyle switchStyle READ switchStyle WRITE setSwitchStyle)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor)
    Q_PROPERTY(QColor backColor READ backColor WRITE setBackColor)
    Q_PROPERTY(double scale READ scale WRITE setScale)
    Q_PROPERTY(float h__anim READ knobPosition WRITE s_anim DESIGNABLE false)
    Q_PROPERTY(float h__anim_s READ colorPosition WRITE s_anim_s DESIGNABLE false)

public:
    enum SwitchStyle { OneSide = 0, Center = 1 };
    Q_ENUM(SwitchStyle)

    explicit ZVKSwitch(QWidget* parent = nullptr);

    bool isReadOnly() const { return readOnlyMode; }
    bool invertedAppearance() const { return inverted; }
    Qt::Orientation orientation() const { return direction; }
    SwitchStyle switchStyle() const { return knobStyle; }
    QColor fillColor() const { return fill; }
    QColor backColor() const { return back; }
    double scale() const { return sizeScale; }
    // 0 is the on end, 1 the off end.
    float knobPosition() const { return knobPos; }
    float colorPosition() const { return colorPos; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private slots:
    // Writers of the animated properties: they only store and repaint.
    void s_anim(float value);
    void s_anim_s(float value);

public slots:
    void enable();
    void disable();
    // Blocks every state change from the operator; setChecked, setOn and setOff still work.
    void setReadOnly(bool yes);
    void setInvertedAppearance(bool yes);
    void setOrientation(Qt::Orientation o);
    void setSwitchStyle(ZVKSwitch::SwitchStyle s);
    void setOn();
    void setOff();
    void setFillColor(QColor c);
    void setBackColor(QColor c);
    void setScale(double s);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void animate();
    // Length of the bar along the orientation; it is a third as thick.
    double barLength() const;
    QRectF inputBar() const;

    QColor fill = QColor(255, 245, 60);
    QColor back = QColor(216, 216, 216);
    Qt::Orientation direction = Qt::Horizontal;
    SwitchStyle knobStyle = OneSide;
    QPropertyAnimation knobAnimation;
    QPropertyAnimation colorAnimation;
    QPoint lastPos;
    float knobPos = 1.0f;
    float colorPos = 1.0f;
    double sizeScale = 1.0;
    bool readOnlyMode = false;
    bool dragging = false;
    bool pressedInside = false;
    bool inverted = false;
    // Center style: the press was in the left (horizontal) or upper (vertical) half.
    bool pressedFirstHalf = false;
};

// Channel-wise colour arithmetic. The sum is limited to 0..255; a product or quotient with a channel
// outside 0..255 (after cutting toward zero) is an invalid colour.
QColor operator+(const QColor& a, const QColor& b);
QColor operator*(const QColor& c, double factor);
QColor operator/(const QColor& c, double divisor);
