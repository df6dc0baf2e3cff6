#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

// One desktop notification: a frameless pop-up with the program icon, a bold title, a close button and
// the message text. It deletes itself when closed or touched.
class NotificationWidget : public QFrame {
    Q_OBJECT
public:
    NotificationWidget();

    QString text() const;
    void setText(const QString& text);

    QSize sizeHint() const override;

signals:
    // Touched anywhere but on the close button; the pop-up is deleted right after.
    void clicked();

protected:
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    friend class TestDesktopLayer;

    // The icon and the close button follow the size of the text.
    void fitIcons();

    QLabel* textLabel;
    QLabel* iconLabel;
    QLabel* titleLabel;
    QToolButton* closeButton;
};
