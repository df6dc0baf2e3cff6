#pragma once

#include <QDoubleSpinBox>

#include <memory>

class PIEvaluator;

// Spin box that takes arithmetic: "2*pi", "(3+4)/2" or "sqrt(2)" become their value (the real part) when the
// operator finishes typing. A text that does not evaluate stays editable, its reason shown as the tooltip,
// and leaving the field shows the last value again. Numbers are written with a dot in every locale.
class EvalSpinBox : public QDoubleSpinBox {
    Q_OBJECT

public:
    explicit EvalSpinBox(QWidget* parent = nullptr);
    ~EvalSpinBox() override;

    // Why the text in the field does not evaluate; empty when it does.
    QString errorText() const;

    QValidator::State validate(QString& text, int& pos) const override;
    double valueFromText(const QString& text) const override;
    void fixup(QString& text) const override;
    QSize minimumSizeHint() const override;

private:
    // The text between prefix and suffix.
    QString bareText(const QString& text) const;

    std::unique_ptr<PIEvaluator> evaluator;
};
