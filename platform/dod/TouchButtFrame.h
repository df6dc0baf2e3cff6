#pragma once

#include <QFrame>
#include <QList>

class QBoxLayout;
class TouchButton;

// A row or column of touch buttons, given as texts; at most one is checked when the frame is exclusive.
class TouchButtFrame : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QStringList buttonTexts READ buttonTexts WRITE setButtonTexts)
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation)
    Q_PROPERTY(bool exclusive READ isExclusive WRITE setExclusive)
    Q_PROPERTY(int checkedIndex READ checkedIndex WRITE setCheckedIndex NOTIFY checkedIndexChanged)

public:
    // A row of more would give each button less than 16 pixels of a 4096-pixel screen, less than a finger
    // can hit.
    static constexpr int maxButtons = 256;

    explicit TouchButtFrame(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);

    QStringList buttonTexts() const;
    // Replaces the buttons, one for each of the first maxButtons texts; nothing is checked afterwards.
    void setButtonTexts(const QStringList& texts);
    Qt::Orientation orientation() const { return m_orientation; }
    void setOrientation(Qt::Orientation orientation);
    // Exclusive buttons are checkable and stay down until another one is tapped.
    bool isExclusive() const { return m_exclusive; }
    void setExclusive(bool exclusive);
    // -1 when no button is checked (always, unless exclusive).
    int checkedIndex() const { return m_checkedIndex; }
    int count() const { return buttons.size(); }
    TouchButton* button(int index) const;

public slots:
    // Ignored unless exclusive; an index out of range unchecks all.
    void setCheckedIndex(int index);

signals:
    void clicked(int index);
    void checkedIndexChanged(int index);

private:
    void buttonClicked(int index);

    QBoxLayout* box;
    QList<TouchButton*> buttons;
    Qt::Orientation m_orientation;
    bool m_exclusive = false;
    int m_checkedIndex = -1;
};
