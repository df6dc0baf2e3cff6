/*
 * Spin box whose text is an arithmetic expression: validate lets unfinished text stay
 * intermediate, valueFromText evaluates it, and fixup puts back the current value's text. While
 * the operator types, the tooltip shows the evaluator's error.
 */
#include "EvalSpinBox.h"

#include "DisplayScale.h"
#include "PIEvaluator.h"

#include <QLineEdit>

EvalSpinBox::EvalSpinBox(QWidget* parent) : QDoubleSpinBox(parent), evaluator(new PIEvaluator)
{
    // With the C locale, numbers are shown and read with a dot, whatever the system locale.
    setLocale(QLocale::c());
    // The value follows finished input, not every keystroke of an expression.
    setKeyboardTracking(false);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { setToolTip(errorText()); });
    connect(this, &QDoubleSpinBox::editingFinished, this, [this] { setToolTip(QString()); });
}

EvalSpinBox::~EvalSpinBox() = default;

QString EvalSpinBox::errorText() const
{
    return evaluator->check(bareText(text())) ? QString() : evaluator->error().toQString();
}

QValidator::State EvalSpinBox::validate(QString& text, int& pos) const
{
    Q_UNUSED(pos)
    // Half-typed expressions are intermediate: the operator may go on typing.
    return evaluator->check(bareText(text)) ? QValidator::Acceptable : QValidator::Intermediate;
}

double EvalSpinBox::valueFromText(const QString& text) const
{
    const QString bare = bareText(text);
    // Text that fails to check or evaluate leaves the current value unchanged.
    if (!evaluator->check(bare))
        return value();
    bool ok = false;
    const double v = evaluator->evaluate(&ok).real();
    if (!ok)
        return value();
    // The value is what the field will show.
    return QLocale::c().toDouble(QLocale::c().toString(v, 'f', decimals()));
}

void EvalSpinBox::fixup(QString& text) const
{
    text = textFromValue(value());
}

QSize EvalSpinBox::minimumSizeHint() const
{
    const QSize base = QDoubleSpinBox::minimumSizeHint();
    return QSize(base.width(), qMax(base.height(), 2 * fontHeight(this)));
}

QString EvalSpinBox::bareText(const QString& text) const
{
    QString bare = text;
    // Prefix and suffix are removed only when present: with prefix "x=", the text "x=3+4" becomes
    // "3+4".
    if (!prefix().isEmpty() && bare.startsWith(prefix()))
        bare.remove(0, prefix().size());
    if (!suffix().isEmpty() && bare.endsWith(suffix()))
        bare.chop(suffix().size());
    return bare.trimmed();
}
