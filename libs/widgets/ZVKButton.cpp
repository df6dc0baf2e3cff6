#include "ZVKButton.h"

#include "ZV_commands.h"

#include <QFontMetrics>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTimerEvent>

ZVKButton::ZVKButton(QWidget* parent)
    : QToolButton(parent)
{
    init();
}

ZVKButton::ZVKButton(int id, const QString& text)
    : QToolButton(nullptr)
{
    init();
    ids.click = ids.yes = ids.no = id;
    setText(text);
}

void ZVKButton::init()
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    connect(this, &QAbstractButton::clicked, this, &ZVKButton::_clicked);
    connect(this, &QAbstractButton::toggled, this, &ZVKButton::_toggled);
    connectedImage.load(":/icons/connected.png");
    disconnectedImage.load(":/icons/disconnected.png");
    invisibleImage.load(":/icons/invisible.png");
    colorAnimation.setTargetObject(this);
    colorAnimation.setPropertyName("h__currentColor");
    colorAnimation.setEasingCurve(QEasingCurve::OutSine);
    workingPalette = palette();
    const QColor base = workingPalette.color(QPalette::Button);
    colors.up = colors.gray = base;
    stateColor = base;
    showColor(base);
}

bool ZVKButton::isButtonVisible() const
{
    return designMode ? visibleInDesign : isVisible();
}

QEasingCurve::Type ZVKButton::animationCurve() const
{
    return colorAnimation.easingCurve().type();
}

void ZVKButton::setState(ZVKButton::State s)
{
    if (s == Gray || s == Yes || s == No)
        enterState(s);
}

void ZVKButton::enterState(State s)
{
    stateColor = s == Yes ? colors.yes : s == No ? colors.no : colors.gray;
    applyState(s);
    // Also when the state stays: its colour may have been changed meanwhile.
    animateColor(stateColor, false);
}

void ZVKButton::applyState(State s)
{
    if (s == currentState)
        return;
    const State prev = currentState;
    currentState = s;
    emit stateChanged(s, prev);
    emit stateChangedID(ids.click, s, prev);
}

void ZVKButton::showColor(const QColor& c)
{
    shownColor = c;
    // The style paints the face from the Button role.
    workingPalette.setBrush(QPalette::Button, QBrush(c));
    setPalette(workingPalette);
}

void ZVKButton::animateColor(const QColor& c, bool release)
{
    colorAnimation.stop();
    if (!fading) {
        showColor(c);
        return;
    }
    colorAnimation.setStartValue(shownColor);
    colorAnimation.setEndValue(c);
    colorAnimation.setDuration(release ? releaseFadeDuration : fadeDuration);
    colorAnimation.start();
}

void ZVKButton::blink(const QColor& c)
{
    blinkColor = c;
    if (blinkTimer)
        killTimer(blinkTimer);
    blinkTimer = startTimer(flashDelay, Qt::CoarseTimer);
}

void ZVKButton::timerEvent(QTimerEvent* e)
{
    if (blinkTimer == 0 || e->timerId() != blinkTimer) {
        QToolButton::timerEvent(e);
        return;
    }
    killTimer(blinkTimer);
    blinkTimer = 0;
    showColor(blinkColor);
    animateColor(stateColor, false);
}

void ZVKButton::parseCommand(QString command, QString* device, QString* packet, QVector<QVariant>* args)
{
    const int open = command.indexOf(QLatin1Char('('));
    if (open >= 1) {
        QString argText = command.mid(open).trimmed();
        argText = argText.mid(1, qMax(0, argText.size() - 2));
        command = command.left(open).trimmed();
        if (args) {
            for (const QString& part : argText.split(QLatin1Char(','), Qt::KeepEmptyParts))
                args->append(QVariant(part));
        }
    }
    const QStringList parts = command.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() < 2)
        return;
    if (device)
        *device = parts.at(0);
    if (packet)
        *packet = parts.at(1);
}

void ZVKButton::checkConnected()
{
    if (boundCommand.isEmpty())
        return;
    QString device, packet;
    parseCommand(boundCommand, &device, &packet, nullptr);
    connected = false;
    if (ZVK::commandsDB.db.isOpen()) {
        const QList<ZVCommands::PacketInfo> known = ZVK::commandsDB.packets.value(device);
        for (const ZVCommands::PacketInfo& info : known) {
            if (info.name == packet) {
                connected = true;
                break;
            }
        }
    }
    update();
}

void ZVKButton::drawButton(QPainter& p)
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const int w = width();
    const int h = height();
    if (option.icon.isNull() || option.toolButtonStyle == Qt::ToolButtonTextOnly) {
        style()->drawComplexControl(QStyle::CC_ToolButton, &option, &p, this);
    } else {
        // The style draws the bare face; icon and text are laid out here so that a large icon shrinks
        // to the room the text leaves.
        const QString text = option.text;
        const QIcon icon = option.icon;
        option.text.clear();
        option.icon = QIcon();
        style()->drawComplexControl(QStyle::CC_ToolButton, &option, &p, this);

        const QSize textSize = text.isEmpty() ? QSize(-1, -1) : QFontMetrics(font()).size(0, text);
        const int tw = textSize.width();
        const int th = textSize.height();
        int aw = qRound(w * 0.9) - 4;
        int ah = qRound(h * 0.9) - 4;
        if (option.toolButtonStyle == Qt::ToolButtonTextBesideIcon)
            aw -= tw;
        else if (option.toolButtonStyle == Qt::ToolButtonTextUnderIcon)
            ah -= th;
        QSize pictureSize = icon.actualSize(option.iconSize, QIcon::Normal, QIcon::Off);
        if (pictureSize.width() > aw || pictureSize.height() > ah)
            pictureSize.scale(aw, ah, Qt::KeepAspectRatio);
        const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : underMouse() ? QIcon::Active : QIcon::Normal;
        const QPixmap pixmap = icon.pixmap(pictureSize, mode, QIcon::Off);
        const int sw = pictureSize.width();
        const int sh = pictureSize.height();

        if (text.isEmpty() || option.toolButtonStyle == Qt::ToolButtonIconOnly) {
            p.drawPixmap(QRect((w - sw) / 2, (h - sh) / 2, sw, sh), pixmap);
        } else if (option.toolButtonStyle == Qt::ToolButtonTextBesideIcon) {
            p.drawPixmap(QRect((w - tw - sw) / 2 - 4, (h - sh) / 2, sw, sh), pixmap);
            p.drawText(QRect((w - tw + sw) / 2 + 4, 0, tw, h), Qt::AlignCenter, text);
        } else {
            p.drawPixmap(QRect((w - sw) / 2, (h - sh - th) / 2 - 4, sw, sh), pixmap);
            const int top = (sh + h - th) / 2 + 4;
            p.drawText(QRect(0, top, w, h - top), Qt::AlignHCenter | Qt::AlignTop, text);
        }
    }
    if (designMode && !visibleInDesign)
        p.drawImage(w - 20, 4, invisibleImage);
}

void ZVKButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    drawButton(p);
    if (!designMode || boundCommand.isEmpty())
        return;
    QFont small = p.font();
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() * 0.75);
    else
        small.setPixelSize(qMax(1, qRound(small.pixelSize() * 0.75)));
    p.setFont(small);
    p.drawImage(4, 4, connected ? connectedImage : disconnectedImage);
    const int fh = p.fontMetrics().height();
    p.drawText(24, (int(fh * 0.666) - 16) / 2 + 20, boundCommand);
}

QSize ZVKButton::sizeHint() const
{
    QSize hint = QToolButton::sizeHint();
    if (!icon().isNull() && toolButtonStyle() != Qt::ToolButtonTextOnly) {
        const QSize iconActual = icon().actualSize(iconSize(), QIcon::Normal, QIcon::Off);
        hint += QSize(qRound(0.1 * iconActual.width()), qRound(0.1 * iconActual.height()));
    }
    return hint;
}

QSize ZVKButton::minimumSizeHint() const
{
    return QToolButton::minimumSizeHint();
}

void ZVKButton::mousePressEvent(QMouseEvent* e)
{
    animateColor(colors.down, false);
    QToolButton::mousePressEvent(e);
    emit pressedID(ids.click);
}

void ZVKButton::mouseReleaseEvent(QMouseEvent* e)
{
    // Cuts a press fade short, so every release starts from the down colour.
    showColor(colors.down);
    animateColor(stateColor, true);
    QToolButton::mouseReleaseEvent(e);
    emit releasedID(ids.click);
}

void ZVKButton::invokeQueued(const char* slot)
{
    QMetaObject::invokeMethod(this, slot, Qt::QueuedConnection);
}

void ZVKButton::_clicked()
{
    emit clickedID(ids.click);
}

void ZVKButton::_toggled(bool on)
{
    if (!on && grayWhenUnchecked)
        enterState(Gray);
    emit toggledID(ids.click, on);
}

void ZVKButton::enable()
{
    setEnabled(true);
}

void ZVKButton::disable()
{
    enterState(Gray);
    setEnabled(false);
}

void ZVKButton::setClickID(int id)
{
    ids.click = id;
    checkConnected();
}

void ZVKButton::setYesID(int id)
{
    ids.yes = id;
}

void ZVKButton::setNoID(int id)
{
    ids.no = id;
}

void ZVKButton::setButtonVisible(bool yes)
{
    if (!designMode) {
        setVisible(yes);
        return;
    }
    visibleInDesign = yes;
    update();
}

void ZVKButton::setCommand(QString cmd)
{
    boundCommand = cmd;
    checkConnected();
}

void ZVKButton::setDownColor(QColor col)
{
    colors.down = col;
}

void ZVKButton::setUpColor(QColor col)
{
    colors.up = col;
}

void ZVKButton::setGrayColor(QColor col)
{
    colors.gray = col;
}

void ZVKButton::setYesColor(QColor col)
{
    colors.yes = col;
}

void ZVKButton::setNoColor(QColor col)
{
    colors.no = col;
}

void ZVKButton::setStateGray()
{
    enterState(Gray);
}

void ZVKButton::setStateYes()
{
    enterState(Yes);
}

void ZVKButton::setStateNo()
{
    enterState(No);
}

void ZVKButton::setStateYesOrNo(bool yes)
{
    enterState(yes ? Yes : No);
}

void ZVKButton::setStateYesOrGray(bool yes)
{
    enterState(yes ? Yes : Gray);
}

void ZVKButton::setStateNoOrYes(bool no)
{
    enterState(no ? No : Yes);
}

void ZVKButton::setStateNoOrGray(bool no)
{
    enterState(no ? No : Gray);
}

void ZVKButton::blinkYes()
{
    blink(colors.yes);
}

void ZVKButton::blinkNo()
{
    blink(colors.no);
}

void ZVKButton::blinkYesOrNo(bool yes)
{
    blink(yes ? colors.yes : colors.no);
}

void ZVKButton::blinkNoOrYes(bool no)
{
    blink(no ? colors.no : colors.yes);
}

void ZVKButton::enableID(int yes_id)
{
    if (yes_id == ids.yes)
        setEnabled(true);
}

void ZVKButton::disableID(int yes_id)
{
    if (yes_id == ids.yes)
        disable();
}

void ZVKButton::setStateID(int yes_id, ZVKButton::State s)
{
    if (yes_id == ids.yes)
        setState(s);
}

void ZVKButton::setStateGrayID(int yes_id)
{
    if (yes_id == ids.yes)
        enterState(Gray);
}

void ZVKButton::setStateYesID(int yes_id)
{
    if (yes_id == ids.yes)
        enterState(Yes);
}

void ZVKButton::setStateNoID(int no_id)
{
    if (no_id == ids.no)
        enterState(No);
}

void ZVKButton::setStateYesOrNoID(int yes_id, bool yes)
{
    if (yes_id == ids.yes)
        setStateYesOrNo(yes);
}

void ZVKButton::setStateYesOrGrayID(int yes_id, bool yes)
{
    if (yes_id == ids.yes)
        setStateYesOrGray(yes);
}

void ZVKButton::setStateNoOrYesID(int no_id, bool no)
{
    if (no_id == ids.no)
        setStateNoOrYes(no);
}

void ZVKButton::setStateNoOrGrayID(int no_id, bool no)
{
    if (no_id == ids.no)
        setStateNoOrGray(no);
}

void ZVKButton::setStateYesIDOrGray(int yes_id)
{
    enterState(yes_id == ids.yes ? Yes : Gray);
}

void ZVKButton::setStateYesIDOrNo(int yes_id)
{
    enterState(yes_id == ids.yes ? Yes : No);
}

void ZVKButton::setStateNoIDOrYes(int no_id)
{
    enterState(no_id == ids.no ? No : Yes);
}

void ZVKButton::setStateNoIDOrGray(int no_id)
{
    enterState(no_id == ids.no ? No : Gray);
}

void ZVKButton::blinkYesID(int yes_id)
{
    if (yes_id == ids.yes)
        blinkYes();
}

void ZVKButton::blinkNoID(int no_id)
{
    if (no_id == ids.no)
        blinkNo();
}

void ZVKButton::blinkYesOrNoID(int yes_id, bool yes)
{
    if (yes_id == ids.yes)
        blinkYesOrNo(yes);
}

void ZVKButton::blinkNoOrYesID(int no_id, bool no)
{
    if (no_id == ids.no)
        blinkNoOrYes(no);
}

void ZVKButton::setColor(QColor col)
{
    stateColor = col;
    animateColor(col, false);
}

void ZVKButton::setCurrentColor(QColor col)
{
    showColor(col);
}

void ZVKButton::setAutoGray(bool yes)
{
    grayWhenUnchecked = yes;
}

void ZVKButton::setAnimated(bool yes)
{
    fading = yes;
}

void ZVKButton::setAnimationDuration(int dur)
{
    fadeDuration = dur;
}

void ZVKButton::setReleaseDuration(int dur)
{
    releaseFadeDuration = dur;
}

void ZVKButton::setAnimationCurve(QEasingCurve::Type curve)
{
    colorAnimation.setEasingCurve(curve);
}

void ZVKButton::setBlinkDelay(int dur)
{
    flashDelay = dur;
}

void ZVKButton::delayedClick()
{
    invokeQueued("click");
}

void ZVKButton::delayedToggle()
{
    invokeQueued("toggle");
}

void ZVKButton::delayedClickID(int yes_id)
{
    if (yes_id == ids.yes)
        invokeQueued("click");
}

void ZVKButton::delayedToggleID(int yes_id)
{
    if (yes_id == ids.yes)
        invokeQueued("toggle");
}
