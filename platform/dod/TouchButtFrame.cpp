/*
 * Builds one TouchButton per text in a box layout and routes each click through buttonClicked with
 * that button's index. In exclusive mode the buttons are checkable and setCheckedIndex keeps at
 * most the chosen one checked, emitting checkedIndexChanged only when the index changes; otherwise
 * the index stays -1.
 */
#include "TouchButtFrame.h"

#include "TouchButton.h"

#include <QBoxLayout>

TouchButtFrame::TouchButtFrame(QWidget* parent, Qt::Orientation orientation)
    : QFrame(parent), box(new QBoxLayout(QBoxLayout::LeftToRight, this)), m_orientation(orientation)
{
    box->setContentsMargins(0, 0, 0, 0);
    setOrientation(orientation);
}

QStringList TouchButtFrame::buttonTexts() const
{
    QStringList texts;
    for (const TouchButton* b : buttons)
        texts.append(b->text());
    return texts;
}

void TouchButtFrame::setButtonTexts(const QStringList& texts)
{
    qDeleteAll(buttons);
    buttons.clear();
    for (const QString& text : texts.mid(0, maxButtons)) {
        auto* b = new TouchButton(text, this);
        const int index = buttons.size();
        b->setCheckable(m_exclusive);
        // The index is captured at creation; setButtonTexts rebuilds the whole list, so it stays
        // right.
        connect(b, &TouchButton::clicked, this, [this, index] { buttonClicked(index); });
        box->addWidget(b);
        buttons.append(b);
    }
    // The old checked index means nothing for the new buttons, so it is reset and announced.
    if (m_checkedIndex != -1) {
        m_checkedIndex = -1;
        emit checkedIndexChanged(-1);
    }
}

void TouchButtFrame::setOrientation(Qt::Orientation orientation)
{
    m_orientation = orientation;
    box->setDirection(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void TouchButtFrame::setExclusive(bool exclusive)
{
    m_exclusive = exclusive;
    for (TouchButton* b : qAsConst(buttons))
        b->setCheckable(exclusive);
    if (!exclusive)
        setCheckedIndex(-1);
}

TouchButton* TouchButtFrame::button(int index) const
{
    return buttons.value(index, nullptr);
}

void TouchButtFrame::setCheckedIndex(int index)
{
    if (!m_exclusive && index != -1)
        return;
    if (index < 0 || index >= buttons.size())
        index = -1;
    for (int i = 0; i < buttons.size(); ++i)
        buttons.at(i)->setChecked(i == index);
    if (index == m_checkedIndex)
        return;
    m_checkedIndex = index;
    emit checkedIndexChanged(index);
}

void TouchButtFrame::buttonClicked(int index)
{
    // Tapping a checked exclusive button toggles it off first; setCheckedIndex checks it again, so
    // it stays down.
    if (m_exclusive)
        setCheckedIndex(index);
    emit clicked(index);
}
