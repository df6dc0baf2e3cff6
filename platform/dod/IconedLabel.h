/*
 * Declares a frame that shows a text with an optional icon on either side, exposing text, icon,
 * icon size and direction as properties.
 */
#pragma once

#include <QFrame>
#include <QIcon>

class QLabel;

// A text with an icon beside it.
class IconedLabel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)
    Q_PROPERTY(Direction direction READ direction WRITE setDirection)

public:
    enum Direction : int { IconLeft = 0, IconRight = 1 };
    Q_ENUM(Direction)

    explicit IconedLabel(QWidget* parent = nullptr);

    QString text() const;
    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon& icon);
    // An empty size follows the text: one and a half lines square.
    QSize iconSize() const { return m_iconSize; }
    void setIconSize(const QSize& size);
    Direction direction() const { return m_direction; }
    void setDirection(Direction direction);

public slots:
    void setText(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showIcon();

    QLabel* iconLabel;
    QLabel* textLabel;
    QIcon m_icon;
    // Empty by default, so the icon follows the font until a size is set.
    QSize m_iconSize;
    // Matches the left-to-right order the constructor builds.
    Direction m_direction = IconLeft;
};
