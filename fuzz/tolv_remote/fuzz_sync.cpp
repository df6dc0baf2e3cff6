// Feeds arbitrary bytes to one reader of the synchroniser (ENTRY: applyDiff or receiveObjectEvent), set up
// on a form that holds one widget of every standard class the synchroniser knows and the library's own
// widgets, whose setters take what a diff or an event carries.
#include "FuzzApplication.h"
#include "ZVKButton.h"
#include "ZVKSlider.h"
#include "ZVKSwitch.h"
#include "ZVUISync.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDial>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

ZVUISync* sync = nullptr;
ZVKSlider* slider = nullptr;
QList<QWidget*> libraryWidgets;

template <typename T>
T* named(QWidget* parent, const char* name)
{
    T* widget = new T(parent);
    widget->setObjectName(name);
    return widget;
}

} // namespace

// Everything lives until the process ends and stays reachable, so the leak check at exit has nothing to say.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startFuzzApplication("fuzz_sync");
    static QWidget* form = new QWidget;
    form->setObjectName("form");
    QList<QObject*> objects = {form};
    objects << named<QLabel>(form, "label") << named<QLineEdit>(form, "edit") << named<QPushButton>(form, "button")
            << named<QToolButton>(form, "tool") << named<QCheckBox>(form, "check") << named<QRadioButton>(form, "radio")
            << named<QSpinBox>(form, "spin") << named<QSlider>(form, "slider") << named<QScrollBar>(form, "scroll")
            << named<QDial>(form, "dial") << named<QDoubleSpinBox>(form, "dspin") << named<QComboBox>(form, "combo")
            << named<QTimeEdit>(form, "time") << named<QDateEdit>(form, "date") << named<QDateTimeEdit>(form, "when")
            << named<QGroupBox>(form, "group");
    slider = named<ZVKSlider>(form, "dimmer");
    libraryWidgets = {named<ZVKButton>(form, "pump"), slider, named<ZVKSwitch>(form, "heating")};
    for (QWidget* widget : qAsConst(libraryWidgets)) {
        widget->resize(120, 40);
        objects << widget;
    }
    sync = new ZVUISync;
    sync->setObjectList(objects);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sync->ENTRY(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    // Whatever was set, the slider's range stays usable and the library's widgets paint.
    if (!std::isfinite(slider->minimum()) || !std::isfinite(slider->maximum()) || !std::isfinite(slider->value()))
        std::abort();
    for (QWidget* widget : qAsConst(libraryWidgets))
        widget->grab();
    return 0;
}
