// The add-on layer's form widgets driven as an operator would: taps, drags and typing.
#include "CLineEdit.h"
#include "ColorButton.h"
#include "DisplayScale.h"
#include "EComboBox.h"
#include "EvalSpinBox.h"
#include "Graphic.h"
#include "IconedLabel.h"
#include "QIPEdit.h"
#include "QPIConfig.h"
#include "QPIConfigWidget.h"
#include "QPointEdit.h"
#include "QRectEdit.h"
#include "ShotFile.h"
#include "ShownWidget.h"
#include "SpinSlider.h"
#include "TouchButtFrame.h"
#include "TouchButton.h"
#include "TouchSlider.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

class TestDodWidgets : public QObject {
    Q_OBJECT
private slots:
    void metaObjectNames_data();
    void metaObjectNames();
    void evalSpinBoxTyping_data();
    void evalSpinBoxTyping();
    void lineEditClearButtonIsAnEdit();
    void comboBoxFilter();
    void colorButton();
    void spinSliderKeepsBothInStep();
    void iconedLabel();
    void pointAndRectEdits();
    void ipEditSetter_data();
    void ipEditSetter();
    void ipEditTyping();
    void touchButtonsAndFrame();
    void touchSliderJumpsToTheFinger();
    void configWidget();
    void formWithEveryWidgetShot();
};

namespace {

// Types into a field and finishes with Enter, as an operator on a keyboard would.
void typeAndEnter(QWidget* field, const QString& text)
{
    // The field may be a QLineEdit itself, or a spin box or combo box that holds one; findChild
    // takes the first QLineEdit inside it.
    QLineEdit* edit = qobject_cast<QLineEdit*>(field);
    if (!edit)
        edit = field->findChild<QLineEdit*>();
    // Selecting first makes the typed text replace the current content instead of being inserted
    // next to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Property indexes start at 0 and include the inherited properties, so names from base classes
// such as "enabled" are listed too.
QStringList propertyNames(const QMetaObject* meta)
{
    QStringList names;
    for (int i = 0; i < meta->propertyCount(); ++i)
        names.append(meta->property(i).name());
    return names;
}

QStringList signalSignatures(const QMetaObject* meta)
{
    QStringList names;
    // The method list includes inherited signals, and methodSignature gives the form without
    // parameter names, such as "valueChanged(double)", which matches the table's strings.
    for (int i = 0; i < meta->methodCount(); ++i) {
        if (meta->method(i).methodType() == QMetaMethod::Signal)
            names.append(QString::fromLatin1(meta->method(i).methodSignature()));
    }
    return names;
}

} // namespace

void TestDodWidgets::metaObjectNames_data()
{
    QTest::addColumn<QObject*>("object");
    QTest::addColumn<QStringList>("properties");
    QTest::addColumn<QStringList>("signalList");

    // The four classes the synchroniser has rows for carry exactly the names of those rows; the others
    // carry the names of the family they belong to.
    QTest::newRow("CLineEdit") << static_cast<QObject*>(new CLineEdit) << QStringList{"enabled", "styleSheet", "text"}
                               << QStringList{"textChanged(QString)", "textEdited(QString)", "editingFinished()",
                                              "returnPressed()"};
    QTest::newRow("IconedLabel") << static_cast<QObject*>(new IconedLabel)
                                 << QStringList{"enabled", "styleSheet", "text", "icon", "iconSize"} << QStringList{};
    QTest::newRow("SpinSlider") << static_cast<QObject*>(new SpinSlider)
                                << QStringList{"enabled", "value", "minimum", "maximum", "singleStep"}
                                << QStringList{"valueChanged(double)"};
    QTest::newRow("Graphic") << static_cast<QObject*>(new Graphic)
                             << QStringList{"enabled", "historySize", "maxVisibleTime"}
                             << QStringList{"graphicPaintEvent(QPainter*)"};
    QTest::newRow("EComboBox") << static_cast<QObject*>(new EComboBox) << QStringList{"enabled", "currentIndex"}
                               << QStringList{"currentIndexChanged(int)"};
    QTest::newRow("EvalSpinBox") << static_cast<QObject*>(new EvalSpinBox)
                                 << QStringList{"enabled", "value", "minimum", "maximum", "singleStep", "decimals"}
                                 << QStringList{"valueChanged(double)"};
    QTest::newRow("QPIConfigWidget") << static_cast<QObject*>(new QPIConfigWidget(nullptr, nullptr, true))
                                     << QStringList{"enabled", "sectionsAsTree"}
                                     << QStringList{"leafSelected(QString,QString)"};
    QTest::newRow("ColorButton") << static_cast<QObject*>(new ColorButton) << QStringList{"enabled", "color"}
                                 << QStringList{"colorChanged(QColor)", "clicked(bool)"};
    QTest::newRow("QPointEdit") << static_cast<QObject*>(new QPointEdit) << QStringList{"enabled", "value"}
                                << QStringList{"valueChanged(QPointF)"};
    QTest::newRow("QRectEdit") << static_cast<QObject*>(new QRectEdit) << QStringList{"enabled", "value"}
                               << QStringList{"valueChanged(QRectF)"};
    QTest::newRow("QIPEdit") << static_cast<QObject*>(new QIPEdit(nullptr, QString())) << QStringList{"enabled", "IP"}
                             << QStringList{"valueChanged(QString)"};
    QTest::newRow("TouchButton") << static_cast<QObject*>(new TouchButton)
                                 << QStringList{"enabled", "text", "iconSize", "checkable", "checked"}
                                 << QStringList{"pressed()", "released()", "toggled(bool)", "clicked(bool)"};
    QTest::newRow("TouchButtFrame") << static_cast<QObject*>(new TouchButtFrame(nullptr, Qt::Horizontal))
                                    << QStringList{"enabled", "buttonTexts", "checkedIndex"}
                                    << QStringList{"clicked(int)", "checkedIndexChanged(int)"};
    QTest::newRow("TouchSlider") << static_cast<QObject*>(new TouchSlider)
                                 << QStringList{"enabled", "value", "minimum", "maximum", "singleStep"}
                                 << QStringList{"valueChanged(int)"};
}

void TestDodWidgets::metaObjectNames()
{
    QFETCH(QObject*, object);
    QFETCH(QStringList, properties);
    QFETCH(QStringList, signalList);
    // The scoped pointer deletes the row's object when the case ends, whether it passes or fails.
    const QScopedPointer<QObject> owner(object);
    const QMetaObject* meta = object->metaObject();
    // The meta-object must belong to exactly the class named by the tag, not to a subclass or a
    // base class.
    QCOMPARE(QString(meta->className()), QString(QTest::currentDataTag()));
    const QStringList has = propertyNames(meta);
    for (const QString& p : properties) {
        QVERIFY2(has.contains(p), qPrintable(p));
        // A listed property must also be writable, not only present.
        QVERIFY2(meta->property(meta->indexOfProperty(qPrintable(p))).isWritable(), qPrintable(p));
    }
    const QStringList emits = signalSignatures(meta);
    for (const QString& s : signalList)
        QVERIFY2(emits.contains(s), qPrintable(s));
}

void TestDodWidgets::evalSpinBoxTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("changed");

    // The box starts at 5 with two decimals and the range -1000 to 1000.
    QTest::newRow("plain number") << "12.5" << 12.5 << true;
    // Multiplication binds before addition: 1 + 6 = 7.
    QTest::newRow("product before sum") << "1+2*3" << 7.0 << true;
    QTest::newRow("parentheses") << "(1+2)*3" << 9.0 << true;
    QTest::newRow("fraction") << "10/4" << 2.5 << true;
    // The expression is valid, but 4 + 1 = 5 is the start value, so no change is signalled; the
    // error check in evalSpinBoxTyping skips this row for that reason.
    QTest::newRow("function") << "sqrt(16)+abs(-1)" << 5.0 << false;
    // 2π is 6.2831…, which rounds to 6.28 at two decimals.
    QTest::newRow("constant, rounded to the decimals") << "2*pi" << 6.28 << true;
    // 2048 is above the maximum, so the result is clamped to 1000.
    QTest::newRow("power clamped to the range") << "2^11" << 1000.0 << true;
    // The power binds before the unary minus, giving -(3^2) = -9 rather than 9.
    QTest::newRow("negative") << "-3^2" << -9.0 << true;
    // sqrt(-4) is 2i, and 2i + 1 has the real part 1.
    QTest::newRow("imaginary result gives its real part") << "sqrt(-4)+1" << 1.0 << true;
    // Refused input keeps the start value 5 and emits nothing.
    QTest::newRow("division by zero refused") << "1/0" << 5.0 << false;
    QTest::newRow("unknown name refused") << "x*2" << 5.0 << false;
    QTest::newRow("half an expression refused") << "3*(2+" << 5.0 << false;
    QTest::newRow("garbage refused") << "#!?" << 5.0 << false;
}

void TestDodWidgets::evalSpinBoxTyping()
{
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(bool, changed);
    EvalSpinBox box;
    box.setRange(-1000, 1000);
    box.setValue(5);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // qOverload selects the double overload of valueChanged.
    QSignalSpy values(&box, qOverload<double>(&QDoubleSpinBox::valueChanged));
    QLineEdit* edit = box.findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    // No value while typing: an expression's prefixes are not the operator's value.
    QCOMPARE(values.count(), 0);
    // For refused input, an error is shown while typing: errorText is not empty, and the tooltip
    // carries the same text.
    if (!changed && value == 5.0 && typed != "sqrt(16)+abs(-1)")
        QVERIFY2(!box.errorText().isEmpty() && box.toolTip() == box.errorText(), qPrintable(box.toolTip()));
    QTest::keyClick(edit, Qt::Key_Return);
    // Clearing focus and emitting editingFinished runs the box's finishing path again after
    // Return; the single-signal check below shows that the same value is never signalled twice.
    box.clearFocus();
    emit box.editingFinished();
    QCOMPARE(box.value(), value);
    QCOMPARE(values.count(), changed ? 1 : 0);
    // The field shows the value afterwards, whatever was typed.
    QCOMPARE(edit->text(), box.textFromValue(value));
}

void TestDodWidgets::lineEditClearButtonIsAnEdit()
{
    CLineEdit edit;
    edit.show();
    QTest::keyClicks(&edit, "boiler");
    // The spy starts after typing, so only the clear button's edit is counted.
    QSignalSpy edits(&edit, &QLineEdit::textEdited);
    auto* clearAction = edit.findChild<QAction*>("clearAction");
    QVERIFY(clearAction);
    QVERIFY(clearAction->isVisible());
    clearAction->trigger();
    QCOMPARE(edit.text(), QString());
    // Clearing counts as one user edit, with empty text, unlike QLineEdit::setText, which never
    // emits textEdited.
    QCOMPARE(edits.count(), 1);
    QCOMPARE(edits.at(0).at(0).toString(), QString());
    // The clear action is shown only while there is text to clear.
    QVERIFY(!clearAction->isVisible());
    // Nothing to clear, nothing edited.
    clearAction->trigger();
    QCOMPARE(edits.count(), 1);
    // The field is at least two font lines high, which suits touch input.
    QVERIFY(edit.minimumSizeHint().height() >= 2 * fontHeight(&edit));
}

void TestDodWidgets::comboBoxFilter()
{
    EComboBox box;
    box.addItems({"Apple", "Orange", "Pear", "Blood orange"});
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The spy counts only index changes, so text typed without picking an item leaves it
    // unchanged.
    QSignalSpy chosen(&box, qOverload<int>(&QComboBox::currentIndexChanged));
    // Part of one item's text picks it.
    typeAndEnter(&box, "pea");
    QCOMPARE(box.currentText(), QString("Pear"));
    // Part of two items picks neither; the field shows the current item again.
    typeAndEnter(&box, "ora");
    QCOMPARE(box.currentIndex(), 2);
    // The field's text is restored after Enter is handled, so the check polls with the event loop
    // running.
    QTRY_COMPARE(box.lineEdit()->text(), QString("Pear"));
    // The whole text of an item, in any case, picks it.
    typeAndEnter(&box, "ORANGE");
    QCOMPARE(box.currentIndex(), 1);
    // Only Pear and Orange changed the index; the ambiguous and the unknown entries emitted
    // nothing.
    QCOMPARE(chosen.count(), 2);
    QCOMPARE(box.count(), 4);
    // Text that names nothing is never added.
    typeAndEnter(&box, "Kiwi");
    QCOMPARE(box.count(), 4);
    QCOMPARE(box.currentIndex(), 1);
}

void TestDodWidgets::colorButton()
{
    ColorButton button;
    QSignalSpy changes(&button, &ColorButton::colorChanged);
    button.setColor(QColor(10, 200, 30));
    // Setting the same colour again emits no second colorChanged.
    button.setColor(QColor(10, 200, 30));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(button.property("color").value<QColor>(), QColor(10, 200, 30));
    button.resize(button.sizeHint());
    const QImage face = button.grab().toImage();
    // The middle pixel of the button shows the chosen colour, so the swatch covers the centre of
    // the face.
    QCOMPARE(QColor(face.pixel(face.width() / 2, face.height() / 2)), QColor(10, 200, 30));
}

void TestDodWidgets::spinSliderKeepsBothInStep()
{
    SpinSlider s;
    s.setMinimum(-10);
    s.setMaximum(10);
    s.setDecimals(1);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    QSlider* slider = s.findChild<QSlider*>();
    QSignalSpy values(&s, &SpinSlider::valueChanged);

    s.setValue(5);
    // The positions match a slider that runs from 0 to 1000 over the range -10 to 10: (5 - (-10))
    // / 20 × 1000 = 750.
    QCOMPARE(slider->value(), 750);
    // 99 is clamped to the maximum 10, and the move from 5 to 10 still counts as a change, hence
    // two signals.
    s.setValue(99);
    QCOMPARE(s.value(), 10.0);
    QCOMPARE(values.count(), 2);

    // The operator drags the slider to the start: the value follows.
    slider->setSliderDown(true);
    slider->setSliderPosition(0);
    slider->setSliderDown(false);
    QCOMPARE(s.value(), -10.0);
    QCOMPARE(values.count(), 3);

    // Typing in the box moves the slider.
    typeAndEnter(s.findChild<QDoubleSpinBox*>(), "2.5");
    QCOMPARE(s.value(), 2.5);
    // Typed values move the slider back the same way: (2.5 + 10) / 20 × 1000 = 625.
    QCOMPARE(slider->value(), 625);
    QCOMPARE(values.last().at(0).toDouble(), 2.5);
}

void TestDodWidgets::iconedLabel()
{
    IconedLabel label;
    label.setText("Pump running");
    QPixmap dot(16, 16);
    dot.fill(Qt::green);
    label.setIcon(QIcon(dot));
    label.setIconSize(QSize(20, 20));
    label.show();
    QCOMPARE(label.property("text").toString(), QString("Pump running"));
    // The label is made of two QLabel parts; the first in the list is the icon part.
    QList<QLabel*> parts = label.findChildren<QLabel*>();
    QCOMPARE(parts.size(), 2);
    QVERIFY(parts.at(0)->isVisible());
    // The shown pixmap has the size set by setIconSize, not the 16 by 16 of the source image.
    QCOMPARE(parts.at(0)->pixmap(Qt::ReturnByValue).size(), QSize(20, 20));
    label.setIcon(QIcon());
    // A null icon hides the icon part.
    QVERIFY(!parts.at(0)->isVisible());
}

void TestDodWidgets::pointAndRectEdits()
{
    QPointEdit point;
    QSignalSpy pointChanges(&point, &QPointEdit::valueChanged);
    point.setValue(QPointF(1.5, -2));
    QCOMPARE(point.value(), QPointF(1.5, -2));
    QCOMPARE(pointChanges.count(), 1);
    // Setting an equal point again emits nothing.
    point.setValue(QPointF(1.5, -2));
    QCOMPARE(pointChanges.count(), 1);
    point.show();
    // The second spin box is y; typed expressions are evaluated here too, so 2*5 gives 10.
    typeAndEnter(point.findChildren<QDoubleSpinBox*>().at(1), "2*5");
    QCOMPARE(point.value(), QPointF(1.5, 10));
    QCOMPARE(pointChanges.count(), 2);

    QRectEdit rect;
    QSignalSpy rectChanges(&rect, &QRectEdit::valueChanged);
    rect.setValue(QRectF(1, 2, 30, 40));
    QCOMPARE(rect.value(), QRectF(1, 2, 30, 40));
    QCOMPARE(rectChanges.count(), 1);
    rect.show();
    // The third spin box is the width: 100/4 gives 25, while x, y and the height stay as they
    // were.
    typeAndEnter(rect.findChildren<QDoubleSpinBox*>().at(2), "100/4");
    QCOMPARE(rect.value(), QRectF(1, 2, 25, 40));
    QCOMPARE(rectChanges.count(), 2);
}

void TestDodWidgets::ipEditSetter_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("shown");
    QTest::newRow("address") << "192.168.1.5"
                             << "192.168.1.5";
    // Blanks around the address are trimmed, and the address is normalised before it is shown.
    QTest::newRow("blanks around") << " 10.0.0.1 "
                                   << "10.0.0.1";
    QTest::newRow("leading zeros dropped") << "010.001.000.009"
                                           << "10.1.0.9";
    QTest::newRow("empty empties") << ""
                                   << "";
    QTest::newRow("octet above 255 ignored") << "300.1.1.1"
                                             << "1.2.3.4";
    QTest::newRow("three octets ignored") << "1.2.3"
                                          << "1.2.3.4";
    QTest::newRow("letters ignored") << "a.b.c.d"
                                     << "1.2.3.4";
    QTest::newRow("negative ignored") << "1.2.3.-4"
                                      << "1.2.3.4";
}

void TestDodWidgets::ipEditSetter()
{
    QFETCH(QString, given);
    QFETCH(QString, shown);
    QIPEdit edit(nullptr, "1.2.3.4");
    QSignalSpy changes(&edit, &QIPEdit::valueChanged);
    edit.setIP(given);
    QCOMPARE(edit.IP(), shown);
    QCOMPARE(changes.count(), shown == "1.2.3.4" ? 0 : 1);
}

void TestDodWidgets::ipEditTyping()
{
    QIPEdit edit(nullptr, QString());
    QCOMPARE(edit.IP(), QString());
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QList<QLineEdit*> fields = edit.findChildren<QLineEdit*>();
    QCOMPARE(fields.size(), 4);
    fields.at(0)->setFocus();
    // Three digits move on by themselves, a dot moves on early, digits past 255 are refused.
    QTest::keyClicks(QApplication::focusWidget(), "192");
    QTest::keyClicks(QApplication::focusWidget(), "168");
    QTest::keyClicks(QApplication::focusWidget(), "1.");
    QTest::keyClicks(QApplication::focusWidget(), "77");
    QCOMPARE(edit.IP(), QString("192.168.1.77"));
    QTest::keyClicks(fields.at(3), "9");
    // A 9 after 77 would make 779, which is above 255, so the key is refused and the field keeps
    // 77.
    QCOMPARE(fields.at(3)->text(), QString("77"));
}

void TestDodWidgets::touchButtonsAndFrame()
{
    TouchButton button("Start");
    // Buttons are at least two font lines high for touch, in both size hints.
    QVERIFY(button.minimumSizeHint().height() >= 2 * fontHeight(&button));
    QVERIFY(button.sizeHint().height() >= 2 * fontHeight(&button));

    TouchButtFrame frame(nullptr, Qt::Horizontal);
    frame.setButtonTexts({"Off", "Low", "High"});
    QCOMPARE(frame.count(), 3);
    QCOMPARE(frame.buttonTexts(), QStringList({"Off", "Low", "High"}));
    frame.show();
    QSignalSpy clicks(&frame, &TouchButtFrame::clicked);
    QSignalSpy checks(&frame, &TouchButtFrame::checkedIndexChanged);
    QTest::mouseClick(frame.button(1), Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    // clicked carries the index of the tapped button.
    QCOMPARE(clicks.at(0).at(0).toInt(), 1);
    // Not exclusive: nothing stays down.
    QCOMPARE(frame.checkedIndex(), -1);
    QCOMPARE(checks.count(), 0);

    frame.setExclusive(true);
    QTest::mouseClick(frame.button(2), Qt::LeftButton);
    QCOMPARE(frame.checkedIndex(), 2);
    QTest::mouseClick(frame.button(0), Qt::LeftButton);
    QCOMPARE(frame.checkedIndex(), 0);
    QVERIFY(frame.button(0)->isChecked());
    QVERIFY(!frame.button(2)->isChecked());
    // Tapping the checked button again keeps it down.
    QTest::mouseClick(frame.button(0), Qt::LeftButton);
    QCOMPARE(frame.checkedIndex(), 0);
    QVERIFY(frame.button(0)->isChecked());
    // Only the moves to 2 and then to 0 count; tapping the checked button again changes nothing.
    QCOMPARE(checks.count(), 2);
    // An index that has no button clears the checked state instead of keeping the old one.
    frame.setCheckedIndex(7);
    QCOMPARE(frame.checkedIndex(), -1);
    QVERIFY(!frame.button(0)->isChecked());

    frame.setOrientation(Qt::Vertical);
    // The layout is redone through the event loop, so the check polls until the buttons are
    // stacked.
    QTRY_VERIFY(frame.button(1)->y() > frame.button(0)->y());

    // A button for each of the first maxButtons texts of a list of any length.
    QStringList many;
    for (int i = 0; i < 3000; ++i)
        many << QString::number(i);
    frame.setButtonTexts(many);
    // Only the first maxButtons texts get a button, and buttonTexts() returns just those texts.
    QCOMPARE(frame.count(), TouchButtFrame::maxButtons);
    QCOMPARE(frame.buttonTexts(), many.mid(0, TouchButtFrame::maxButtons));
}

void TestDodWidgets::touchSliderJumpsToTheFinger()
{
    TouchSlider slider;
    slider.setRange(0, 100);
    QVERIFY(shownAt(slider, {400, slider.sizeHint().height()}));
    QSignalSpy values(&slider, &QSlider::valueChanged);
    // half is taken from the size hint and serves as the margin at each end; length is the run of
    // the track between those margins.
    const int half = slider.sizeHint().height() / 2, y = slider.height() / 2;
    const int length = slider.width() - 2 * half;

    // One tap three quarters along: the value is there at once.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(half + length * 3 / 4, y));
    // A tap at three quarters of the track sets the value near 75 straight away; one step of
    // rounding is allowed.
    QVERIFY(qAbs(slider.value() - 75) <= 1);
    QCOMPARE(values.count(), 1);

    // A drag from there to past the start ends at the minimum.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(half + length / 2, y));
    // The move is sent directly with the left button held, so the slider treats it as a drag; x =
    // -50 lies beyond the start of the track.
    QMouseEvent move(QEvent::MouseMove, QPointF(-50, y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &move);
    QVERIFY(slider.isSliderDown());
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(-50, y));
    // The drag is clamped to the minimum, and the release ends the drag.
    QCOMPARE(slider.value(), 0);
    QVERIFY(!slider.isSliderDown());
}

void TestDodWidgets::configWidget()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("panel.conf");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file holds one top-level key and one section with two keys, so the tree shows two
    // top-level rows in file order: "title" and then "screen".
    file.write("title = Hall\n[screen]\nwidth = 800\nheight = 480\n");
    file.close();
    QPIConfig config(path);

    // Without a config the tree is empty.
    QPIConfigWidget empty(nullptr, nullptr, true);
    QCOMPARE(empty.topLevelItemCount(), 0);

    QPIConfigWidget tree(nullptr, &config, true);
    QCOMPARE(tree.topLevelItemCount(), 2);
    QTreeWidgetItem* screen = tree.topLevelItem(1);
    QCOMPARE(screen->text(0), QString("screen"));
    QCOMPARE(screen->childCount(), 2);
    QCOMPARE(screen->child(1)->text(0), QString("height"));
    QCOMPARE(screen->child(1)->text(1), QString("480"));

    QSignalSpy chosen(&tree, &QPIConfigWidget::leafSelected);
    tree.setCurrentItem(screen->child(0));
    QCOMPARE(chosen.count(), 1);
    // leafSelected carries the dotted name of the leaf and its value as text.
    QCOMPARE(chosen.at(0).at(0).toString(), QString("screen.width"));
    QCOMPARE(chosen.at(0).at(1).toString(), QString("800"));
    QCOMPARE(tree.currentName(), QString("screen.width"));
    // A section row is no leaf.
    tree.setCurrentItem(screen);
    QCOMPARE(chosen.count(), 1);

    tree.setSectionsAsTree(false);
    // In the flat view, each key is a top-level row with a dotted name: title, screen.width and
    // screen.height.
    QCOMPARE(tree.topLevelItemCount(), 3);
    QCOMPARE(tree.topLevelItem(2)->text(0), QString("screen.height"));
}

void TestDodWidgets::formWithEveryWidgetShot()
{
    QWidget form;
    auto* layout = new QFormLayout(&form);
    auto* line = new CLineEdit;
    line->setText("Boiler room");
    layout->addRow("CLineEdit", line);
    auto* combo = new EComboBox;
    combo->addItems({"Automatic", "Manual", "Off"});
    layout->addRow("EComboBox", combo);
    auto* eval = new EvalSpinBox;
    eval->setValue(21.5);
    layout->addRow("EvalSpinBox", eval);
    auto* color = new ColorButton;
    color->setColor(QColor(255, 160, 0));
    layout->addRow("ColorButton", color);
    auto* spinSlider = new SpinSlider;
    spinSlider->setValue(40);
    layout->addRow("SpinSlider", spinSlider);
    auto* label = new IconedLabel;
    label->setText("Pump running");
    label->setIcon(form.style()->standardIcon(QStyle::SP_DialogApplyButton));
    layout->addRow("IconedLabel", label);
    auto* point = new QPointEdit;
    point->setValue(QPointF(12, 34));
    layout->addRow("QPointEdit", point);
    auto* rect = new QRectEdit;
    rect->setValue(QRectF(0, 0, 800, 480));
    layout->addRow("QRectEdit", rect);
    layout->addRow("QIPEdit", new QIPEdit(nullptr, "192.168.1.37"));
    layout->addRow("TouchButton", new TouchButton("Start"));
    auto* frame = new TouchButtFrame(nullptr, Qt::Horizontal);
    frame->setButtonTexts({"Off", "Low", "High"});
    frame->setExclusive(true);
    frame->setCheckedIndex(1);
    layout->addRow("TouchButtFrame", frame);
    auto* touchSlider = new TouchSlider;
    touchSlider->setRange(0, 100);
    touchSlider->setValue(65);
    layout->addRow("TouchSlider", touchSlider);
    QTemporaryDir dir;
    QFile file(dir.filePath("c.conf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[screen]\nwidth = 800\nheight = 480\n");
    file.close();
    QPIConfig config(file.fileName());
    auto* configView = new QPIConfigWidget(nullptr, &config, true);
    // The config tree gets a minimum height of five font lines, so its rows stay visible in the
    // form.
    configView->setMinimumHeight(5 * fontHeight(configView));
    layout->addRow("QPIConfigWidget", configView);
    QVERIFY(shownAt(form, {620, form.sizeHint().height()}));
    // Every row fits: nothing is squeezed below what it asks for.
    for (QWidget* w : form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w->isVisible())
            QVERIFY2(w->height() >= w->minimumSizeHint().height(), w->metaObject()->className());
    }
    saveShot(&form, "form_every_widget");
}

QTEST_MAIN(TestDodWidgets)
#include "tst_dod_widgets.moc"
