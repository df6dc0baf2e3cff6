#pragma once

#include <QSlider>

// Slider for a finger: a thick groove and a large handle, and a tap on the groove moves the handle there
// at once instead of paging towards it.
class TouchSlider : public QSlider {
    Q_OBJECT

public:
    explicit TouchSlider(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Handle diameter in pixels.
    int handleSize() const;
    // Value under a point of the widget.
    int valueAt(const QPoint& pos) const;
    QRect grooveRect() const;
};
