#pragma once

#include <QRectF>
#include <QWidget>

class QDoubleSpinBox;

// Four fields, x, y, width and height, for a rectangle.
class QRectEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QRectF value READ value WRITE setValue NOTIFY valueChanged USER true)
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals)

public:
    explicit QRectEdit(QWidget* parent = nullptr);

    QRectF value() const;
    int decimals() const;
    void setDecimals(int decimals);

public slots:
    // A negative width or height is kept as given; the fields take any sign.
    void setValue(const QRectF& value);

signals:
    // Once per change, however many fields changed.
    void valueChanged(const QRectF& value);

private:
    QDoubleSpinBox* fields[4];
    bool setting = false;
};
