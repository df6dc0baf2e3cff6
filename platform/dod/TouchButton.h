#pragma once

#include <QPushButton>

// Push button sized for a finger: at least two text lines high, icons a line and a half.
class TouchButton : public QPushButton {
    Q_OBJECT

public:
    explicit TouchButton(QWidget* parent = nullptr);
    explicit TouchButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
};
