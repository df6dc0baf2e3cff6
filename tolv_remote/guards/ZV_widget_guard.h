#pragma once

class QWidget;

// A built form whatever its text said: every text that a widget shows as rich text, every style sheet and
// every address the form's objects hold names only what lies inside the interface's bundle, and a click on
// a link opens nothing outside the panel. Runs before the form is first laid out or shown, as laying out
// and painting are what load a text's pictures and a style sheet's; values inside the bundle, and plain
// texts, are left as they are, unchanged values are not written back. The values of each widget are also held
// to what they cost together, and the form to what it may ask of its window (ZV_value_bounds.h).
void confineWidgetTree(QWidget* form);
