#pragma once

#include <QPointF>
#include <QWidget>

class QDoubleSpinBox;

// Two fields, x and y, for a point.
class QPointEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPointF value READ value WRITE setValue NOTIFY valueChanged USER true)
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals)

public:
    explicit QPointEdit(QWidget* parent = nullptr);

    QPointF value() const;
    int decimals() const;
    void setDecimals(int decimals);

public slots:
    void setValue(const QPointF& value);

signals:
    // Once per change, whether one field or both changed.
    void valueChanged(const QPointF& value);

private:
    QDoubleSpinBox* x;
    QDoubleSpinBox* y;
    bool setting = false;
};
