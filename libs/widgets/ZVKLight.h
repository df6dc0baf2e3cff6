#pragma once

#include <QColor>
#include <QImage>
#include <QPropertyAnimation>
#include <QWidget>

// Lamp and dimmer: a picture of a lamp inside a ring bar; a tap in the middle switches the lamp, a drag
// along the ring dims it. In binary mode the lamp has only its two end levels.
class ZVKLight : public QWidget {
    Q_OBJECT
    Q_PROPERTY(IconType iconType READ iconType WRITE setIconType)
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool binary READ isBinary WRITE setBinary)
    Q_PROPERTY(bool on READ isOn WRITE setOn)
    Q_PROPERTY(bool restoreLastOnLevel READ restoreLastOnLevel WRITE setRestoreLastOnLevel)
    Q_PROPERTY(double level READ level WRITE setLevel)
    Q_PROPERTY(int byteLevel READ byteLevel WRITE setByteLevel)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor)
    Q_PROPERTY(QColor backColor READ backColor WRITE setBackColor)
    Q_PROPERTY(double angleShift READ angleShift WRITE setAngleShift)
    Q_PROPERTY(double barSize READ barSize WRITE setBarSize)
    Q_PROPERTY(double clickThreshold READ clickThreshold WRITE setClickThreshold)
    Q_PROPERTY(double lowLevel READ lowLevel WRITE setLowLevel)
    Q_PROPERTY(double highLevel READ highLevel WRITE setHighLevel)
    Q_PROPERTY(double onLevel READ onLevel WRITE setOnLevel)
    Q_PROPERTY(double h__anim READ shownLevel WRITE s_anim DESIGNABLE false)

public:
    enum IconType : int { Bulb = 0, LED = 1, Spot = 2 };
    Q_ENUM(IconType)

    explicit ZVKLight(QWidget* parent = nullptr);

    IconType iconType() const { return m_iconType; }
    bool isReadOnly() const { return m_readOnly; }
    bool isBinary() const { return m_binary; }
    // At the high level (within 0.001).
    bool isOn() const;
    // At the low level (within 0.001).
    bool isOff() const;
    bool restoreLastOnLevel() const { return m_restoreLastOnLevel; }
    // In binary mode the high level for a stored level above 0.5, else the low level.
    double level() const;
    // The level as a device byte, 0 to 254; -1 while the high level is 0.
    int byteLevel() const;
    QColor fillColor() const { return m_fillColor; }
    QColor backColor() const { return m_backColor; }
    // Half the angle of the gap at the bottom of the ring, in degrees.
    double angleShift() const { return m_angleShift; }
    // Thickness of the ring in percent of its radius.
    double barSize() const { return m_barSize; }
    double clickThreshold() const { return m_clickThreshold; }
    double lowLevel() const { return m_lowLevel; }
    double highLevel() const { return m_highLevel; }
    double onLevel() const { return m_onLevel; }
    // The painted level, which the animation moves toward the stored level.
    double shownLevel() const { return m_shownLevel; }

    // Restarts the animation of the painted level toward the stored level.
    void animate();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int w) const override;
    bool hasHeightForWidth() const override;

private slots:
    void s_anim(double v);

public slots:
    void enable();
    void disable();
    // Ignores the operator's input; slots and properties still work.
    void setReadOnly(bool y);
    void setIconType(ZVKLight::IconType it);
    // Applies the current level again under the new mode, with its signals.
    void setBinary(bool y);
    // A request equal to the stored level does nothing; any other is clamped and signalled, even when
    // the clamped level is the stored one.
    void setLevel(double l);
    void setByteLevel(int byteLevel);
    void setLowLevel(double lowLevel);
    void setHighLevel(double highLevel);
    void setOnLevel(double onLevel);
    void setOn(bool on);
    void setRestoreLastOnLevel(bool yes);
    void setFillColor(QColor c);
    void setBackColor(QColor c);
    void setAngleShift(double a);
    void setBarSize(double a);
    void setClickThreshold(double a);
    // The tap: switches off from the threshold up (remembering the level), else on.
    void click();

signals:
    void turnedOn();
    void turnedOff();
    void clicked();
    void levelChanged(double level);
    void byteLevelChanged(int byteLevel);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void init();
    void applyLevel(double l);
    // Thickness of the ring for the radius r.
    double ringWidth(double r) const;
    // The layers scaled once for the square they are painted into; disabled, also greyed by the style
    // from the palette's disabled group.
    void prepareLayers(int side, qreal pixelRatio);

    enum Layer { Unlit = 0, Lit = 1, Wire = 2, Halo = 3 };

    IconType m_iconType = Bulb;
    QColor m_fillColor = QColor(255, 245, 60);
    QColor m_backColor = QColor(216, 216, 216);
    QImage layers[4];
    QImage scaledLayers[4];
    int scaledSide = 0;
    qreal scaledPixelRatio = 0;
    bool scaledDisabled = false;
    // The palette whose disabled group greyed the scaled layers.
    qint64 scaledPaletteKey = 0;
    QPropertyAnimation levelAnimation;
    double m_level = 0;
    double m_angleShift = 20;
    double m_clickThreshold = 75;
    double m_barSize = 30;
    double m_shownLevel = 0;
    double m_lowLevel = 0;
    double m_highLevel = 100;
    double m_onLevel = 100;
    double lastOnLevel = 0;
    bool m_readOnly = false;
    bool dragging = false;
    bool m_binary = false;
    bool m_restoreLastOnLevel = true;
};
