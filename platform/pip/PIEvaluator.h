#pragma once

#include "PIString.h"

#include <complex>
#include <memory>

typedef std::complex<double> complexd;

// Arithmetic over complex numbers with named variables: an expression is checked once and then evaluated
// as often as its variables change.
//
// Grammar: numbers (1, 2.5, 1e3, 0x1f, 2i), the constants pi, e and i, + - * / ^ (power binds tightest and
// groups to the right; a leading minus applies after the power, so -2^2 is -4), comparisons and && || giving
// 1 or 0, the postfix !, parentheses, and the functions abs arg conj cos cosh exp imag ln log log10 log2 max
// min norm pow real sin sinh sqrt sum tan tanh. Expressions never assign to variables.
class PIEvaluator {
public:
    PIEvaluator();
    ~PIEvaluator();
    PIEvaluator(const PIEvaluator&) = delete;
    PIEvaluator& operator=(const PIEvaluator&) = delete;

    // Parses the expression and evaluates it once with the current variables. False, with error() saying
    // why, when it is malformed, names an unknown variable or function, or has no finite numeric value
    // (a division by zero, an overflow). The expression is kept either way.
    bool check(const PIString& expression);
    bool isCorrect() const;
    PIString expression() const;
    // Empty after a successful check or evaluation.
    PIString error() const;

    // The last checked expression with the variables' current values. 0, with ok false and error() set,
    // when that expression did not pass its check or its value is no longer finite.
    complexd evaluate(bool* ok = nullptr);

    // Creates the variable when it does not exist; false for a name that is not a letter or "_" followed
    // by letters, digits and "_", or that is taken by a constant or function.
    bool setVariable(const PIString& name, complexd value);
    bool hasVariable(const PIString& name) const;
    // 0 for an unknown name.
    complexd variable(const PIString& name) const;
    void clearVariables();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
