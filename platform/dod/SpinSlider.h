#pragma once

#include <QWidget>

class QDoubleSpinBox;
class QSlider;

// A slider and a spin box that show one value: drag for a rough value, type or step for an exact one.
class SpinSlider : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged USER true)
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(double maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(double singleStep READ singleStep WRITE setSingleStep)
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals)
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation)

public:
    explicit SpinSlider(QWidget* parent = nullptr);

    double value() const;
    double minimum() const;
    void setMinimum(double minimum);
    double maximum() const;
    void setMaximum(double maximum);
    double singleStep() const;
    void setSingleStep(double step);
    int decimals() const;
    void setDecimals(int decimals);
    Qt::Orientation orientation() const;
    void setOrientation(Qt::Orientation orientation);

public slots:
    // Clamped to the range and rounded to the decimals, as the spin box shows it.
    void setValue(double value);

signals:
    void valueChanged(double value);

private:
    void showOnSlider();

    QSlider* slider;
    QDoubleSpinBox* spin;
};
