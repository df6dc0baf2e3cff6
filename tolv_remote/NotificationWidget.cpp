#include "NotificationWidget.h"

#include "DisplayScale.h"
#include "prefSize.h"

#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QtMath>

NotificationWidget::NotificationWidget()
    : textLabel(new QTextEdit), iconLabel(new QLabel), titleLabel(new QLabel), closeButton(new QToolButton)
{
    setFrameShape(QFrame::StyledPanel);
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    // A server's text is shown as it stands, never as markup, and a word longer than a line is broken
    // inside it rather than pushing the pop-up off the screen.
    textLabel->setReadOnly(true);
    textLabel->setUndoRedoEnabled(false);
    textLabel->setAcceptRichText(false);
    textLabel->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    textLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    textLabel->setFocusPolicy(Qt::NoFocus);
    // A touch on the text belongs to the pop-up, which takes it for a touch of the whole message.
    textLabel->setContextMenuPolicy(Qt::NoContextMenu);
    textLabel->setFrameShape(QFrame::NoFrame);
    textLabel->viewport()->setAutoFillBackground(false);
    textLabel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textLabel->verticalScrollBar()->setStyleSheet(QString("QScrollBar:vertical { width: %1px; }").arg(minTouchSide));
    textLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    titleLabel->setText("ZVK Server");
    // Only the weight is the title's own: the rest follows the pop-up's type, like the text below it.
    QFont bold;
    bold.setBold(true);
    titleLabel->setFont(bold);
    closeButton->setMinimumSize(minTouchSide, minTouchSide);
    fitIcons();

    auto* layout = new QGridLayout;
    layout->addWidget(iconLabel, 0, 0);
    layout->addWidget(titleLabel, 0, 1);
    layout->addWidget(closeButton, 0, 2);
    layout->addWidget(textLabel, 1, 0, 1, 3);
    setLayout(layout);

    setWindowOpacity(0.85);
    connect(closeButton, &QToolButton::clicked, this, &QObject::deleteLater);
}

QString NotificationWidget::text() const
{
    return textLabel->toPlainText();
}

void NotificationWidget::setText(const QString& text)
{
    textLabel->setPlainText(text);
}

QSize NotificationWidget::sizeHint() const
{
    return prefSize(this);
}

void NotificationWidget::fitInto(const QSize& room)
{
    // The text's width follows from the pop-up's; its height from how it wraps at that width.
    resize(qMin(sizeHint().width(), room.width()), height());
    layout()->activate();
    const int frame = 2 * textLabel->frameWidth();
    QTextDocument* document = textLabel->document();
    document->setTextWidth(textLabel->width() - frame);
    const int textHeight = qCeil(document->size().height()) + frame;

    textLabel->setFixedHeight(textHeight);
    const int rest = layout()->totalSizeHint().height() - textHeight;
    // At least one line stays in view, with the scroll bar beside it.
    const int lineHeight = qCeil(QFontMetricsF(textLabel->font()).lineSpacing() + 2 * document->documentMargin());
    textLabel->setFixedHeight(qBound(lineHeight, room.height() - rest, textHeight));
    // The minimum size the layout gave the pop-up follows the text's new height.
    layout()->activate();
    resize(width(), layout()->totalSizeHint().height());
}

void NotificationWidget::fitIcons()
{
    const QSize iconSize = preferredIconSize(1.5, this);
    iconLabel->setFixedSize(iconSize);
    const QPixmap icon(":/icons/ZV_tolv_remote.png");
    if (!icon.isNull())
        iconLabel->setPixmap(icon.scaled(iconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The style's close icon is drawn for a title bar: enlarged by whole pixels, it stays crisp and can be
    // seen on a touch panel; the button around it is big enough to hit with a finger.
    const QIcon close = style()->standardIcon(QStyle::SP_TitleBarCloseButton);
    const QSize closeSize = close.actualSize(iconSize);
    const int enlarge = qMax(1, qRound(iconSize.height() * 0.75 / qMax(1, closeSize.height())));
    closeButton->setIcon(
        QIcon(close.pixmap(closeSize).scaled(closeSize * enlarge, Qt::KeepAspectRatio, Qt::FastTransformation)));
    closeButton->setIconSize(iconSize);
}

void NotificationWidget::changeEvent(QEvent* e)
{
    QFrame::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        fitIcons();
}

void NotificationWidget::mousePressEvent(QMouseEvent* e)
{
    QFrame::mousePressEvent(e);
    if (closeButton->testAttribute(Qt::WA_UnderMouse))
        return;
    emit clicked();
    deleteLater();
}
