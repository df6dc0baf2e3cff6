// Expressions come from forms and device commands: any text is either refused with a reason or gives a
// finite number, and never changes a variable.
#include "PIEvaluator.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static PIEvaluator evaluator;
    static bool prepared = false;
    if (!prepared) {
        evaluator.setVariable("a0", 3.0);
        evaluator.setVariable("z", complexd(1.0, -2.0));
        prepared = true;
    }
    const PIString expression = PIString::fromUTF8(reinterpret_cast<const char*>(data), int(size));
    const bool correct = evaluator.check(expression);
    if (correct != evaluator.error().isEmpty())
        std::abort();
    bool ok = false;
    const complexd value = evaluator.evaluate(&ok);
    if (ok && !(std::isfinite(value.real()) && std::isfinite(value.imag())))
        std::abort();
    if (!ok && value != complexd(0.0))
        std::abort();
    if (evaluator.variable("a0") != complexd(3.0) || evaluator.variable("z") != complexd(1.0, -2.0))
        std::abort();
    return 0;
}
