#pragma once

#include <QGroupBox>
#include <QSize>
#include <QString>

class Ui_ZVKSlider;

// Touch value setter: a bar filled up to the value, with buttons for minimum, maximum, step down, zero
// and step up. The value stays on the precision's grid and inside [minimum, maximum].
class ZVKSlider : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool showMinMax READ isMinMaxShown WRITE setShowMinMax)
    Q_PROPERTY(bool showDecInc READ isDecIncShown WRITE setShowDecInc)
    Q_PROPERTY(bool titleInsideBar READ isTitleInsideBar WRITE setTitleInsideBar)
    Q_PROPERTY(BarStyle barStyle READ barStyle WRITE setBarStyle)
    Q_PROPERTY(double titleSize READ titleSize WRITE setTitleSize)
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(double maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(double value READ value WRITE setValue)
    Q_PROPERTY(double precision READ precision WRITE setPrecision)
    // Hides the group box's own title: this is the caption format, "%v" standing for the value.
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(int clickID READ clickID WRITE setClickID)
    Q_PROPERTY(int setID READ setID WRITE setSetID)
    Q_PROPERTY(int spacing READ spacing WRITE setSpacing)
    Q_PROPERTY(QSize minimumButtonSize READ minimumButtonSize WRITE setMinimumButtonSize)

public:
    enum BarStyle : int { From0 = 0, MinToValue = 1, MaxToValue = 2 };
    Q_ENUM(BarStyle)

    explicit ZVKSlider(QWidget* parent = nullptr);
    ~ZVKSlider() override;

    bool isReadOnly() const { return m_readOnly; }
    bool isMinMaxShown() const { return m_showMinMax; }
    bool isDecIncShown() const { return m_showDecInc; }
    bool isTitleInsideBar() const { return m_titleInsideBar; }
    BarStyle barStyle() const { return m_barStyle; }
    double titleSize() const { return m_titleSize; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    double value() const { return m_value; }
    double precision() const { return m_precision; }
    QString title() const { return m_title; }
    int clickID() const { return m_clickID; }
    int setID() const { return m_setID; }
    int spacing() const;
    QSize minimumButtonSize() const;

    // Rebuilds and shows the caption and emits the four value signals, changed value or not.
    void updateCaption();

public slots:
    void enable();
    void disable();
    void setClickID(int id);
    void setSetID(int id);
    void setSpacing(int value);
    void setMinimumButtonSize(QSize sz);
    void setValue(double val);
    void setValue(int val);
    void setTitle(QString text);
    // Zero and non-finite steps are ignored; a negative step is used by its magnitude.
    void setPrecision(double precision);
    void setPrecision(int precision);
    // Non-finite bounds are ignored.
    void setMinimum(double min);
    void setMinimum(int min);
    void setMaximum(double max);
    void setMaximum(int max);
    // Blocks the operator's input on the bar; slots and properties still set the value.
    void setReadOnly(bool yes);
    void setShowMinMax(bool yes);
    void setShowDecInc(bool yes);
    void setValueID(int set_id, double val);
    void setValueID(int set_id, int val);
    void setMinimumID(int set_id, double min);
    void setMinimumID(int set_id, int min);
    void setMaximumID(int set_id, double max);
    void setMaximumID(int set_id, int max);
    void setReadOnlyID(int set_id, bool yes);
    void setShowMinMaxID(int set_id, bool yes);
    void enableID(int set_id);
    void disableID(int set_id);
    void clickZero();
    void clickMin();
    void clickMax();
    void clickInc();
    void clickDec();
    void setBarStyle(ZVKSlider::BarStyle s);
    void setTitleInsideBar(bool yes);
    void setTitleSize(double size_);

signals:
    void valueChanged(double val);
    void valueChanged(int val);
    void valueChangedID(int id, double val);
    void valueChangedID(int id, int val);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private slots:
    void on_qt_pbZero_clicked();
    void on_qt_pbDec_clicked();
    void on_qt_pbInc_clicked();
    void on_qt_pbMax_clicked();
    void on_qt_pbMin_clicked();

private:
    double onGrid(double v) const;
    void updateStepButtons();
    void updateZeroButton();
    // Paints the bar; only valid inside the bar's paint event.
    void drawBar();

    Ui_ZVKSlider* m_ui;
    bool m_zeroAllowed = false;
    bool m_readOnly = false;
    bool m_showMinMax = true;
    bool m_showDecInc = true;
    bool m_titleInsideBar = false;
    double m_precision = 1.0;
    // The value the caption was last built for by setValue.
    double m_shownValue = 0.0;
    double m_minimum = 0.0;
    double m_maximum = 255.0;
    double m_value = 0.0;
    // Share of the bar's smaller side that the caption uses inside the bar.
    double m_titleSize = 0.5;
    double m_scale = 1.0;
    int m_clickID = -1;
    int m_setID = -1;
    int m_decimals = 0;
    QString m_title;
    QString m_caption;
    BarStyle m_barStyle = From0;
};
