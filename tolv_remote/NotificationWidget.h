#pragma once

#include "ZV_test_access.h"

#include <QFrame>

class QLabel;
class QTextEdit;
class QToolButton;

// One desktop notification: a frameless pop-up with the program icon, a bold title, a close button and
// the message text. It deletes itself when closed or touched.
class NotificationWidget : public QFrame {
    Q_OBJECT
public:
    NotificationWidget();

    QString text() const;
    // Shown as plain text; a word too long for a line is broken where it must.
    void setText(const QString& text);

    QSize sizeHint() const override;
    // Sizes the pop-up within room: as wide as sizeHint allows, as tall as its text needs. A text taller
    // than the room leaves scrolls inside the pop-up, whose title and close button stay in reach.
    void fitInto(const QSize& room);

signals:
    // Touched anywhere but on the close button; the pop-up is deleted right after.
    void clicked();

protected:
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    friend struct ZVTestAccess<NotificationWidget>;

    // The icon and the close button follow the size of the text.
    void fitIcons();

    QTextEdit* textLabel;
    QLabel* iconLabel;
    QLabel* titleLabel;
    QToolButton* closeButton;
};
