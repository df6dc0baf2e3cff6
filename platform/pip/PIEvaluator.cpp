#include "PIEvaluator.h"

#include <mpOprtPostfixCommon.h>
#include <mpParser.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <map>

namespace {

bool isFinite(const complexd& v)
{
    return std::isfinite(v.real()) && std::isfinite(v.imag());
}

bool isValidName(const std::string& name)
{
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    for (char c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    }
    return true;
}

// The parser's factorial multiplies n times: a large argument would keep the caller busy for hours. From 171
// on the result is infinite in double precision anyway, and the evaluator refuses it as not finite.
class BoundedFactorial : public mup::OprtFact {
public:
    void Eval(mup::ptr_val_type& ret, const mup::ptr_val_type* arg, int argc) override
    {
        if (arg[0]->IsScalar() && arg[0]->GetFloat() > 170) {
            *ret = mup::float_type(HUGE_VAL);
            return;
        }
        mup::OprtFact::Eval(ret, arg, argc);
    }
    mup::IToken* Clone() const override { return new BoundedFactorial(*this); }
};

// The parser compiles && and || into jumps and does not notice one of them where an operand belongs: "1<2&&&&3"
// or "1<2&&(||3)" pass its syntax check and crash its evaluation. Such texts are refused before it sees them.
bool hasLogicalOperatorWithoutLeftOperand(const std::string& text)
{
    char before = '(';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == '&' || c == '|') && i + 1 < text.size() && text[i + 1] == c) {
            if (std::strchr("([{,?:&|=<>+-*/^%", before))
                return true;
            before = c;
            ++i;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c)))
            before = c;
    }
    return false;
}

} // namespace

struct PIEvaluator::Private {
    Private() : parser(mup::pckCOMMON | mup::pckCOMPLEX)
    {
        // Expressions come from forms and device commands: they may read variables but never change them.
        for (const char* assignment : {"=", "+=", "-=", "*=", "/="})
            parser.RemoveOprt(assignment);
        parser.RemoveFun("parserid");
        parser.RemovePostfixOprt("!");
        parser.DefinePostfixOprt(new BoundedFactorial);
    }

    // Reads the parser's result as a number; throws the parser's error for texts, matrices and the like.
    complexd run()
    {
        const mup::IValue& v = parser.Eval();
        switch (v.GetType()) {
        case 'b': return v.GetBool() ? 1.0 : 0.0;
        case 'i':
        case 'f':
        case 'c': return v.GetComplex();
        default: throw mup::ParserError("The value is not a number.");
        }
    }

    // Runs the expression; on failure sets error and returns false.
    bool evaluateInto(complexd* result)
    {
        try {
            const complexd v = run();
            if (!isFinite(v)) {
                error = "The value is not finite (a division by zero or an overflow).";
                return false;
            }
            *result = v;
            error.clear();
            return true;
        } catch (const mup::ParserError& e) {
            error = PIString(e.GetMsg());
        } catch (const std::exception& e) {
            error = PIString(e.what());
        } catch (...) {
            error = "The expression cannot be evaluated.";
        }
        return false;
    }

    mup::ParserX parser;
    // std::map keeps each value at one address: the parser reads the variables through pointers to them.
    std::map<std::string, mup::Value> values;
    PIString expression;
    PIString error;
    bool correct = false;
};

PIEvaluator::PIEvaluator() : d(new Private)
{}

PIEvaluator::~PIEvaluator() = default;

bool PIEvaluator::check(const PIString& expression)
{
    d->expression = expression;
    d->correct = false;
    if (hasLogicalOperatorWithoutLeftOperand(expression.toStdString())) {
        d->error = "A logical operator has no left operand.";
        return false;
    }
    try {
        d->parser.SetExpr(expression.toStdString());
    } catch (const mup::ParserError& e) {
        d->error = PIString(e.GetMsg());
        return false;
    } catch (...) {
        d->error = "The expression cannot be read.";
        return false;
    }
    complexd ignored;
    d->correct = d->evaluateInto(&ignored);
    return d->correct;
}

bool PIEvaluator::isCorrect() const
{
    return d->correct;
}

PIString PIEvaluator::expression() const
{
    return d->expression;
}

PIString PIEvaluator::error() const
{
    return d->error;
}

complexd PIEvaluator::evaluate(bool* ok)
{
    complexd result = 0.0;
    const bool done = d->correct && d->evaluateInto(&result);
    if (ok)
        *ok = done;
    return done ? result : complexd(0.0);
}

bool PIEvaluator::setVariable(const PIString& name, complexd value)
{
    const std::string key = name.toStdString();
    auto it = d->values.find(key);
    if (it != d->values.end()) {
        it->second = mup::Value(value);
        return true;
    }
    if (!isValidName(key) || d->parser.IsConstDefined(key) || d->parser.IsFunDefined(key))
        return false;
    it = d->values.emplace(key, mup::Value(value)).first;
    try {
        d->parser.DefineVar(key, mup::Variable(&it->second));
    } catch (const mup::ParserError&) {
        d->values.erase(it);
        return false;
    }
    return true;
}

bool PIEvaluator::hasVariable(const PIString& name) const
{
    return d->values.count(name.toStdString()) > 0;
}

complexd PIEvaluator::variable(const PIString& name) const
{
    const auto it = d->values.find(name.toStdString());
    return it == d->values.end() ? complexd(0.0) : complexd(it->second.GetComplex());
}

void PIEvaluator::clearVariables()
{
    d->parser.ClearVar();
    d->values.clear();
    // The parser dropped its variables, so the expression has to be read again before it runs.
    if (d->correct)
        check(d->expression);
}
