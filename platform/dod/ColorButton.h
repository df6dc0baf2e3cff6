#pragma once

#include <QColor>
#include <QPushButton>

// Button that shows a colour and lets the operator pick another in a colour dialog.
class ColorButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool useAlphaChannel READ useAlphaChannel WRITE setUseAlphaChannel)

public:
    explicit ColorButton(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    bool useAlphaChannel() const { return m_useAlphaChannel; }
    void setUseAlphaChannel(bool use) { m_useAlphaChannel = use; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void setColor(const QColor& color);
    // Opens the colour dialog; a colour chosen there is set and announced.
    void chooseColor();

signals:
    void colorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color = Qt::black;
    bool m_useAlphaChannel = false;
};
