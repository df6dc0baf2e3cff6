#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QWidget>

// Thermometer gauge and input: a bulb and tube with a graduated scale, the liquid column coloured from
// cold blue through grey to warm orange across [minimum, maximum]; a touch on the tube sets the value.
class ZVKThermometer : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(double value READ value WRITE setValue)
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(double maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(double gradMinimum READ gradMinimum WRITE setGradMinimum)
    Q_PROPERTY(double gradMaximum READ gradMaximum WRITE setGradMaximum)
    Q_PROPERTY(float h__anim READ shownValue WRITE s_anim DESIGNABLE false)

public:
    explicit ZVKThermometer(QWidget* parent = nullptr);

    bool isReadOnly() const { return m_readOnly; }
    // Always within [gradMinimum, gradMaximum].
    double value() const { return m_value; }
    // The value at which the colour is fully cold.
    double minimum() const { return m_minimum; }
    // The value at which the colour is fully warm.
    double maximum() const { return m_maximum; }
    double gradMinimum() const { return m_gradMinimum; }
    double gradMaximum() const { return m_gradMaximum; }
    // The value the column shows while the animation moves it toward the value.
    float shownValue() const { return float(m_shownValue); }
    // The liquid's colour for the shown value: HSV hue 200 at and below minimum, 20 at and above
    // maximum, grey in the middle.
    QColor columnColor() const { return m_columnColor; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private slots:
    void s_anim(double v);

public slots:
    void enable();
    void disable();
    // Ignores the operator's touches; setValue still works.
    void setReadOnly(bool y);
    // Limited to the scale; the same value emits nothing.
    void setValue(double v);
    void setMinimum(double v);
    void setMaximum(double v);
    // A change of the scale limits the value to it.
    void setGradMinimum(double v);
    void setGradMaximum(double v);

signals:
    void valueChanged(double v);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Sizes derived from the widget's rectangle, shared by painting, the outline and input.
    struct Geometry {
        float bulbRadius;
        float tubeHalfWidth;
        float scaleLength;
        float penWidth;
        // The bulb's centre in widget coordinates: the origin of the drawing.
        QPointF origin;
    };

    Geometry geometry() const;
    void updateColor();
    // Only the ticks within the exposed rows of the widget are drawn.
    void drawScale(QPainter& p, const Geometry& g, const QRect& exposed);
    // Outline, ticks and numbers.
    QColor ink() const;

    QPainterPath m_shape;
    QColor m_columnColor;
    QPropertyAnimation animation;
    double m_value = 0;
    double m_minimum = -30;
    double m_maximum = 30;
    double m_gradMinimum = -50;
    double m_gradMaximum = 50;
    double m_shownValue = 0;
    bool m_readOnly = false;
};
