/*
 * Checks PIEvaluator through its public calls. setVariable defines named values. check parses an
 * expression and records whether it is correct and, if not, why. evaluate computes the last
 * checked expression as a complex number. A data table pairs each expression with its verdict and
 * expected value, and every refused row must evaluate to zero with ok cleared. The other cases
 * show that evaluate reads the current variable values without a new check, that a refused check
 * replaces the earlier expression, that clearVariables invalidates any expression using variables,
 * and that assignment operators never change a variable.
 */
#include "PIEvaluator.h"

#include <QtTest>

// Every row runs with the variables a0 = 3, a1 = 300 and z = 1 + 2i.
class TestPIEvaluator : public QObject {
    Q_OBJECT
private slots:
    void expressions_data();
    void expressions();
    void variablesChangeWithoutCheck();
    void refusedExpressionEvaluatesToZero();
    void variableNames_data();
    void variableNames();
    void clearedVariablesInvalidateTheExpression();
    void expressionsNeverAssign();
};

void TestPIEvaluator::expressions_data()
{
    // The columns are the expression, whether check must accept it, and the real and imaginary
    // parts evaluate must return; every refused row expects 0 + 0i.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("correct");
    QTest::addColumn<double>("real");
    QTest::addColumn<double>("imag");

    QTest::newRow("product before sum") << "1+2*3" << true << 7.0 << 0.0;
    QTest::newRow("parentheses first") << "(1+2)*3" << true << 9.0 << 0.0;
    QTest::newRow("left to right division") << "8/4/2" << true << 1.0 << 0.0;
    // Power groups as 2^(3^2) = 2^9 = 512; grouping from the left would give 8^2 = 64.
    QTest::newRow("power groups right") << "2^3^2" << true << 512.0 << 0.0;
    // Unary minus binds looser than power: -(2^2) = -4, not (-2)^2 = 4.
    QTest::newRow("minus after power") << "-2^2" << true << -4.0 << 0.0;
    QTest::newRow("negative operand") << "2*-3" << true << -6.0 << 0.0;
    QTest::newRow("fraction stays") << "7/2" << true << 3.5 << 0.0;
    // Traced: 3-4 = -1, 2*-1 = -2, -2/5 = -0.4, 1 + -0.4 = 0.6.
    QTest::newRow("blanks ignored") << " 1 + 2 * ( 3 - 4 ) / 5 " << true << 0.6 << 0.0;
    // 0x1f is 31, and 31 + 1 gives 32.
    QTest::newRow("hexadecimal") << "0x1f+1" << true << 32.0 << 0.0;
    QTest::newRow("exponent form") << "1.5e3" << true << 1500.0 << 0.0;
    QTest::newRow("comparison is 1") << "2<3" << true << 1.0 << 0.0;
    // With a0 = 3, a0!=3 is false but 1>0 is true, so the group is 1, and 2<3 && 1 gives 1.
    QTest::newRow("logical and of comparisons") << "2<3 && (1>0||a0!=3)" << true << 1.0 << 0.0;
    QTest::newRow("factorial") << "3!" << true << 6.0 << 0.0;
    // 170! is about 7.26e306, the largest factorial a double holds; comparing it keeps the
    // expected value at 1.
    QTest::newRow("largest finite factorial") << "170!>7e306" << true << 1.0 << 0.0;

    QTest::newRow("sine of pi/2") << "sin(pi/2)" << true << 1.0 << 0.0;
    QTest::newRow("square root") << "sqrt(16)" << true << 4.0 << 0.0;
    // A square root of a negative real yields an imaginary result instead of a refusal.
    QTest::newRow("root of negative is imaginary") << "sqrt(-4)" << true << 0.0 << 2.0;
    QTest::newRow("imaginary unit") << "i*i" << true << -1.0 << 0.0;
    // |3+4i| = sqrt(9 + 16) = 5.
    QTest::newRow("modulus") << "abs(3+4i)" << true << 5.0 << 0.0;
    QTest::newRow("several arguments") << "max(1,5,2)+min(4,2)" << true << 7.0 << 0.0;
    QTest::newRow("natural logarithm") << "ln(e)" << true << 1.0 << 0.0;

    QTest::newRow("variable") << "a0*2+1" << true << 7.0 << 0.0;
    QTest::newRow("device argument") << "(a1+1)" << true << 301.0 << 0.0;
    // (1+2i)(1-2i) = 1 + 4 = 5, with no imaginary part.
    QTest::newRow("complex variable") << "z*conj(z)" << true << 5.0 << 0.0;
    QTest::newRow("real part") << "real(z)+imag(z)" << true << 3.0 << 0.0;

    // When a value would be infinite or undefined, check refuses it, so evaluate never returns inf
    // or NaN.
    QTest::newRow("division by zero") << "1/0" << false << 0.0 << 0.0;
    QTest::newRow("zero by zero") << "0/0" << false << 0.0 << 0.0;
    // check already computes with the variables set at that moment: a0 = 3 makes this 1/0.
    QTest::newRow("division by a variable difference") << "1/(a0-3)" << false << 0.0 << 0.0;
    QTest::newRow("logarithm of zero") << "ln(0)" << false << 0.0 << 0.0;
    // 2^5000 is beyond the range of a double.
    QTest::newRow("overflow") << "2^5000" << false << 0.0 << 0.0;
    QTest::newRow("factorial past double") << "171!" << false << 0.0 << 0.0;
    QTest::newRow("factorial of a huge number, at once") << "2e11!" << false << 0.0 << 0.0;

    // Empty or blank input is refused instead of evaluating to zero.
    QTest::newRow("empty") << "" << false << 0.0 << 0.0;
    QTest::newRow("only blanks") << "   " << false << 0.0 << 0.0;
    QTest::newRow("unknown variable") << "x+1" << false << 0.0 << 0.0;
    QTest::newRow("unknown function") << "foo(1)" << false << 0.0 << 0.0;
    QTest::newRow("dangling operator") << "1+" << false << 0.0 << 0.0;
    QTest::newRow("open parenthesis") << "2*(3" << false << 0.0 << 0.0;
    QTest::newRow("stray closing parenthesis") << "2)" << false << 0.0 << 0.0;
    // Two operands with no operator between them are refused, not multiplied.
    QTest::newRow("two operands") << "a0 a0" << false << 0.0 << 0.0;
    QTest::newRow("device piece marker") << "%(a0)" << false << 0.0 << 0.0;
    QTest::newRow("text literal") << "\"abc\"" << false << 0.0 << 0.0;
    QTest::newRow("list") << "{1,2}" << false << 0.0 << 0.0;
    QTest::newRow("wrong argument count") << "sin(1,2)" << false << 0.0 << 0.0;
    QTest::newRow("condition of a number") << "1?2:3" << false << 0.0 << 0.0;
    // Each logical operator needs an operand on both sides; these four rows break that rule in
    // different places.
    QTest::newRow("logical operator twice") << "2!=4&&&&2" << false << 0.0 << 0.0;
    QTest::newRow("logical operators mixed") << "2<4 && || 2" << false << 0.0 << 0.0;
    QTest::newRow("logical operator opens a group") << "1<2&&(||2)" << false << 0.0 << 0.0;
    QTest::newRow("logical operator first") << "&&1" << false << 0.0 << 0.0;
    QTest::newRow("binary noise") << QString::fromLatin1("\x01\xff(\x7f") << false << 0.0 << 0.0;
}

// Each row checks that check, isCorrect and error agree on the verdict, that the expression text
// is kept as given, and that evaluate reports the same verdict through ok.
void TestPIEvaluator::expressions()
{
    QFETCH(QString, expression);
    QFETCH(bool, correct);
    QFETCH(double, real);
    QFETCH(double, imag);

    PIEvaluator evaluator;
    QVERIFY(evaluator.setVariable("a0", 3.0));
    QVERIFY(evaluator.setVariable("a1", 300.0));
    QVERIFY(evaluator.setVariable("z", complexd(1.0, 2.0)));

    QCOMPARE(evaluator.check(expression), correct);
    QCOMPARE(evaluator.isCorrect(), correct);
    QCOMPARE(evaluator.expression().toQString(), expression);
    QCOMPARE(evaluator.error().isEmpty(), correct);
    // ok starts opposite to the expected verdict, so the comparison below passes only if evaluate
    // writes it.
    bool ok = !correct;
    const complexd value = evaluator.evaluate(&ok);
    QCOMPARE(ok, correct);
    // The 1e-9 tolerance absorbs rounding in results such as sin(pi/2) and 0.6.
    QVERIFY2(qAbs(value.real() - real) < 1e-9, qPrintable(QString::number(value.real())));
    QVERIFY2(qAbs(value.imag() - imag) < 1e-9, qPrintable(QString::number(value.imag())));
}

void TestPIEvaluator::variablesChangeWithoutCheck()
{
    PIEvaluator evaluator;
    evaluator.setVariable("a0", 1.0);
    QVERIFY(evaluator.check("a0*10"));
    // With a0 = 1 the value is 10; after a0 becomes 2.5 the same expression gives 25 without
    // another check.
    QCOMPARE(evaluator.evaluate(), complexd(10.0));
    evaluator.setVariable("a0", 2.5);
    QCOMPARE(evaluator.variable("a0"), complexd(2.5));
    QCOMPARE(evaluator.evaluate(), complexd(25.0));

    // A variable that later makes the value infinite refuses that evaluation only.
    QVERIFY(evaluator.check("1/a0"));
    // At a0 = 0 evaluation gives 1/0 and is refused with 0 and an error; at a0 = 4 the same
    // expression gives 0.25 and the error is cleared.
    evaluator.setVariable("a0", 0.0);
    bool ok = true;
    QCOMPARE(evaluator.evaluate(&ok), complexd(0.0));
    QVERIFY(!ok);
    QVERIFY(!evaluator.error().isEmpty());
    evaluator.setVariable("a0", 4.0);
    QCOMPARE(evaluator.evaluate(&ok), complexd(0.25));
    QVERIFY(ok);
    QVERIFY(evaluator.error().isEmpty());
}

void TestPIEvaluator::refusedExpressionEvaluatesToZero()
{
    PIEvaluator evaluator;
    bool ok = true;
    // Before any check there is nothing to evaluate: the result is 0 and ok is false.
    QCOMPARE(evaluator.evaluate(&ok), complexd(0.0));
    QVERIFY(!ok);

    QVERIFY(evaluator.check("2+2"));
    QVERIFY(!evaluator.check("x*2"));
    // The error message names the unknown variable.
    QVERIFY(evaluator.error().toQString().contains("x"));
    // The refused expression replaced the good one, and defining its variable later does not pass it.
    evaluator.setVariable("x", 3.0);
    QCOMPARE(evaluator.evaluate(&ok), complexd(0.0));
    QVERIFY(!ok);
    // Once x = 3 is defined, a new check accepts the expression, and 3*2 gives 6.
    QVERIFY(evaluator.check("x*2"));
    QCOMPARE(evaluator.evaluate(), complexd(6.0));
}

void TestPIEvaluator::variableNames_data()
{
    // The rows accept a name that starts with a letter or underscore and continues with letters,
    // digits or underscores. They refuse non-ASCII letters and the names of built-in constants or
    // functions.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("device argument") << "a12" << true;
    QTest::newRow("underscore") << "_level_2" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("leading digit") << "1a" << false;
    QTest::newRow("blank inside") << "a b" << false;
    QTest::newRow("operator inside") << "a+b" << false;
    QTest::newRow("constant") << "pi" << false;
    QTest::newRow("function") << "sin" << false;
    QTest::newRow("non-ASCII") << QString::fromUtf8("t\xc3\xa9") << false;
}

void TestPIEvaluator::variableNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    PIEvaluator evaluator;
    QCOMPARE(evaluator.setVariable(name, 7.0), accepted);
    QCOMPARE(evaluator.hasVariable(name), accepted);
    // A refused name is not stored, and variable returns 0 for any name that is not defined.
    QCOMPARE(evaluator.variable(name), complexd(accepted ? 7.0 : 0.0));
    // Redefining keeps one variable with the new value.
    if (accepted) {
        QVERIFY(evaluator.setVariable(name, 8.0));
        // A bare variable name is itself a valid expression, and it evaluates to the latest value,
        // 8.
        QVERIFY(evaluator.check(name));
        QCOMPARE(evaluator.evaluate(), complexd(8.0));
    }
}

void TestPIEvaluator::clearedVariablesInvalidateTheExpression()
{
    PIEvaluator evaluator;
    evaluator.setVariable("a0", 5.0);
    QVERIFY(evaluator.check("a0+1"));
    // Clearing removes every variable, so the checked expression a0+1 loses its operand and is no
    // longer correct.
    evaluator.clearVariables();
    QVERIFY(!evaluator.hasVariable("a0"));
    QVERIFY(!evaluator.isCorrect());
    bool ok = true;
    QCOMPARE(evaluator.evaluate(&ok), complexd(0.0));
    QVERIFY(!ok);
    // An expression without variables survives the clearing.
    QVERIFY(evaluator.check("2*3"));
    evaluator.clearVariables();
    // 2*3 uses no variables, so it stays correct after clearing.
    QCOMPARE(evaluator.evaluate(), complexd(6.0));
}

void TestPIEvaluator::expressionsNeverAssign()
{
    PIEvaluator evaluator;
    evaluator.setVariable("a0", 5.0);
    for (const char* assignment : {"a0=1", "a0+=1", "a0-=1", "a0*=2", "a0/=2"}) {
        // Whether check accepts each form is not asserted; only the value of a0 must stay 5.
        evaluator.check(assignment);
        evaluator.evaluate();
        QCOMPARE(evaluator.variable("a0"), complexd(5.0));
    }
}

QTEST_APPLESS_MAIN(TestPIEvaluator)
#include "tst_pievaluator.moc"
