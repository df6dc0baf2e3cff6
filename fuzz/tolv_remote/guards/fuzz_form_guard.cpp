// Feeds arbitrary form text to the check and rewrite that a server's form passes before Qt reads it. What
// it accepts lies within the bounds and comes out the same when it is checked and written once more, and
// what it refuses comes back empty; a recursion past the bounds or a read outside them crashes the run.
#include "FuzzApplication.h"
#include "IconedLabel.h"
#include "ZVKSlider.h"
#include "ZVKSwitch.h"
#include "ZV_form_guard.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include <cstdint>
#include <cstdlib>

namespace {

// Classes with labels, enumerations and numbers, as the loader resolves them.
const QMetaObject* lookup(const QString& className)
{
    for (const QMetaObject* meta :
         {&QWidget::staticMetaObject, &QLabel::staticMetaObject, &QPushButton::staticMetaObject,
          &QTextEdit::staticMetaObject, &IconedLabel::staticMetaObject, &ZVKSlider::staticMetaObject,
          &ZVKSwitch::staticMetaObject}) {
        if (className == QLatin1String(meta->className()))
            return meta;
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startFuzzApplication("fuzz_form_guard");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const GuardedForm guarded = guardForm(QByteArray(reinterpret_cast<const char*>(data), int(size)), lookup);
    if (guarded.text.isEmpty()) {
        if (guarded.problem.isEmpty())
            std::abort();
        return 0;
    }
    const GuardedForm again = guardForm(guarded.text, lookup);
    if (again.text != guarded.text)
        std::abort();
    return 0;
}
