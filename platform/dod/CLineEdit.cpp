/*
 * Adds a trailing clear button, shown only while there is text and the field is writable.
 */
#include "CLineEdit.h"

#include "DisplayScale.h"

#include <QAction>
#include <QStyle>

CLineEdit::CLineEdit(QWidget* parent) : QLineEdit(parent)
{
    auto* clearAction = addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), TrailingPosition);
    clearAction->setObjectName(QStringLiteral("clearAction"));
    clearAction->setToolTip(tr("Clear"));
    clearAction->setVisible(false);
    connect(this, &QLineEdit::textChanged, clearAction,
            [this, clearAction](const QString& text) { clearAction->setVisible(!text.isEmpty() && !isReadOnly()); });
    connect(clearAction, &QAction::triggered, this, [this] {
        if (text().isEmpty() || isReadOnly())
            return;
        // clear() alone emits only textChanged; textEdited is sent so that listeners of the
        // operator's edits also see the clearing.
        clear();
        emit textEdited(QString());
    });
}

QSize CLineEdit::minimumSizeHint() const
{
    // Tall enough to hit with a finger.
    const QSize base = QLineEdit::minimumSizeHint();
    // With a 15-pixel text line, the hint is at least 30 pixels high.
    return QSize(base.width(), qMax(base.height(), 2 * fontHeight(this)));
}
