#pragma once

#include <QComboBox>

class QSortFilterProxyModel;

// Combo box whose list the operator narrows by typing part of an item; only items can be chosen, and
// leaving the field with text that names no item shows the current item again.
class EComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit EComboBox(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void chooseFiltered(const QString& text);
};
