#pragma once

#include <QLineEdit>

// Line edit with a button that clears it; clearing counts as the operator's edit (textEdited("")).
class CLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CLineEdit(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
};
