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
    enum SwitchStyle : int { OneSide = 0, Center = 1 };
    Q_ENUM(SwitchStyle)

    explicit ZVKSwitch(QWidget* parent = nullptr);

    bool isReadOnly() const { return m_readOnly; }
    bool invertedAppearance() const { return m_invertedAppearance; }
    Qt::Orientation orientation() const { return m_orientation; }
    SwitchStyle switchStyle() const { return m_switchStyle; }
    QColor fillColor() const { return m_fillColor; }
    QColor backColor() const { return m_backColor; }
    double scale() const { return m_scale; }
    // 0 is the on end, 1 the off end.
    float knobPosition() const { return m_knobPosition; }
    float colorPosition() const { return m_colorPosition; }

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

    QColor m_fillColor = QColor(255, 245, 60);
    QColor m_backColor = QColor(216, 216, 216);
    Qt::Orientation m_orientation = Qt::Horizontal;
    SwitchStyle m_switchStyle = OneSide;
    QPropertyAnimation m_knobAnimation;
    QPropertyAnimation m_colorAnimation;
    QPoint m_lastPos;
    float m_knobPosition = 1.0f;
    float m_colorPosition = 1.0f;
    double m_scale = 1.0;
    bool m_readOnly = false;
    bool m_dragging = false;
    bool m_pressedInside = false;
    bool m_invertedAppearance = false;
    // Center style: the press was in the left (horizontal) or upper (vertical) half.
    bool m_pressedFirstHalf = false;
};

// Channel-wise colour arithmetic. The sum is limited to 0..255; a product or quotient with a channel
// outside 0..255 (after cutting toward zero) is an invalid colour.
QColor operator+(const QColor& a, const QColor& b);
QColor operator*(const QColor& c, double factor);
QColor operator/(const QColor& c, double divisor);
