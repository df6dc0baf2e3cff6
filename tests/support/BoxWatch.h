#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>

// Closes every message box that opens while it lives, with the box's default button (its first button
// when it has none) unless the box offers the button chosen with answerWith, and keeps the texts as they
// read, so that a modal box never blocks a test and a test can tell which boxes came.
class BoxWatch {
public:
    BoxWatch()
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible() || box->property(seenMark).toBool())
                    continue;
                box->setProperty(seenMark, true);
                // As the operator reads it: the places to break that the panel puts into a word too wide for
                // the box are not seen.
                shown << QString(box->text()).remove(QChar(0x200B));
                QAbstractButton* answer = box->button(chosen);
                if (!answer)
                    answer = box->defaultButton();
                if (!answer && !box->buttons().isEmpty())
                    answer = box->buttons().first();
                if (answer)
                    answer->click();
                else
                    box->reject();
            }
        });
        poll.start(10);
    }
    BoxWatch(const BoxWatch&) = delete;

    // The texts of the boxes closed so far, in order.
    QStringList texts() const { return shown; }
    void clear() { shown.clear(); }
    // The button pressed on every later box that has it (a question answered Yes); NoButton for the default.
    void answerWith(QMessageBox::StandardButton button) { chosen = button; }

private:
    static constexpr const char* seenMark = "_boxwatch_seen_";
    QTimer poll;
    QStringList shown;
    QMessageBox::StandardButton chosen = QMessageBox::NoButton;
};
