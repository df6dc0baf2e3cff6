#pragma once

#include <QTabWidget>

class ZVKTabBar;

// Tab widget for touch panels: its ZVKTabBar is dragged sideways instead of scrolled by buttons, the
// tabs can follow the widget's shape (top or bottom when it is tall, a side when it is wide), and it
// follows the library's identifier convention.
class ZVKTabWidget : public QTabWidget {
    Q_OBJECT
    Q_PROPERTY(int emitID READ emitID WRITE setEmitID)
    Q_PROPERTY(int setID READ setID WRITE setSetID)
    Q_PROPERTY(bool autoSide READ isAutoSide WRITE setAutoSide)
    Q_PROPERTY(VerticalSide preferredVerticalSide READ preferredVerticalSide WRITE setPreferredVerticalSide)
    Q_PROPERTY(HorizontalSide preferredHorizontalSide READ preferredHorizontalSide WRITE setPreferredHorizontalSide)

public:
    enum VerticalSide : int { Top = 0, Bottom = 1 };
    Q_ENUM(VerticalSide)
    enum HorizontalSide : int { Left = 0, Right = 1 };
    Q_ENUM(HorizontalSide)

    explicit ZVKTabWidget(QWidget* parent = nullptr);

    int emitID() const { return m_emitID; }
    int setID() const { return m_setID; }
    bool isAutoSide() const { return m_autoSide; }
    VerticalSide preferredVerticalSide() const { return m_preferredVerticalSide; }
    HorizontalSide preferredHorizontalSide() const { return m_preferredHorizontalSide; }

    QSize sizeHint() const override;
    // As narrow as one pixel: the bar is dragged, it does not need to fit.
    QSize minimumSizeHint() const override;

public slots:
    void enable();
    void disable();
    // Emits currentChangedID after the change. Reached by connections and invocations by name; a tab
    // chosen by the operator, or QTabWidget::setCurrentIndex, emits only currentChanged.
    void setCurrentIndex(int index);
    void setEmitID(int id);
    void setSetID(int id);
    void enableID(int set_id);
    void disableID(int set_id);
    void setEnabledID(int set_id, bool on);
    void setDisabledID(int set_id, bool off);
    // Takes effect at the next resize.
    void setAutoSide(bool autoSide);
    void setPreferredVerticalSide(ZVKTabWidget::VerticalSide side);
    void setPreferredHorizontalSide(ZVKTabWidget::HorizontalSide side);

signals:
    void currentChangedID(int id, int index);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private slots:
    void moveBar();

private:
    bool tabsAtTopOrBottom() const;

    ZVKTabBar* m_tabBar;
    int m_emitID = -1;
    int m_setID = -1;
    bool m_autoSide = false;
    VerticalSide m_preferredVerticalSide = Top;
    HorizontalSide m_preferredHorizontalSide = Left;
};
