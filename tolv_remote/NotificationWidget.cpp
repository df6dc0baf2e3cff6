#include "NotificationWidget.h"

#include "DisplayScale.h"
#include "prefSize.h"

#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>

NotificationWidget::NotificationWidget()
    : textLabel(new QLabel), iconLabel(new QLabel), titleLabel(new QLabel), closeButton(new QToolButton)
{
    setFrameShape(QFrame::StyledPanel);
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    textLabel->setWordWrap(true);
    textLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A server's text is shown as it stands, never as markup.
    textLabel->setTextFormat(Qt::PlainText);
    titleLabel->setText("ZVK Server");
    // Only the weight is the title's own: the rest follows the pop-up's type, like the text below it.
    QFont bold;
    bold.setBold(true);
    titleLabel->setFont(bold);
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
    return textLabel->text();
}

void NotificationWidget::setText(const QString& text)
{
    textLabel->setText(text);
}

QSize NotificationWidget::sizeHint() const
{
    return prefSize(this);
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
