/*
 * Implements the colour-state button. Every colour change ends in showColor, which writes the
 * colour into the palette's Button role. It gets there directly or through m_colorAnimation, whose
 * frames set the h__currentColor property. enterState picks the colour for Gray, Yes or No,
 * records the state through applyState and fades towards it. Presses, releases and blink flashes
 * fade back to m_stateColor afterwards. changeEvent tells the button's own palette writes from
 * outside ones by the m_showingColor flag. The ID slots act only when their argument matches yesID
 * or noID.
 */
#include "ZVKButton.h"

#include "ZV_commands.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTimerEvent>

ZVKButton::ZVKButton(QWidget* parent) : QToolButton(parent)
{
    init();
}

// All three identifiers start equal, so every ID slot and signal of this button uses id until it
// is changed.
ZVKButton::ZVKButton(int id, const QString& text) : QToolButton(nullptr)
{
    init();
    m_clickID = m_yesID = m_noID = id;
    setText(text);
}

void ZVKButton::init()
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The private slots re-emit clicks and toggles as clickedID and toggledID carrying clickID.
    connect(this, &QAbstractButton::clicked, this, &ZVKButton::_clicked);
    connect(this, &QAbstractButton::toggled, this, &ZVKButton::_toggled);
    m_connectedImage.load(":/icons/connected.png");
    m_disconnectedImage.load(":/icons/disconnected.png");
    m_invisibleImage.load(":/icons/invisible.png");
    // Each animation frame writes h__currentColor, whose setter is setCurrentColor, so a fade
    // passes through showColor frame by frame.
    m_colorAnimation.setTargetObject(this);
    m_colorAnimation.setPropertyName("h__currentColor");
    m_colorAnimation.setEasingCurve(QEasingCurve::OutSine);
    // Gray, up and the state colour start as the palette's Button colour, which keeps the first
    // face unchanged.
    const QColor base = palette().color(QPalette::Button);
    m_upColor = m_grayColor = base;
    m_stateColor = base;
    showColor(base);
}

bool ZVKButton::isButtonVisible() const
{
    return m_designMode ? m_buttonVisible : isVisible();
}

QEasingCurve::Type ZVKButton::animationCurve() const
{
    return m_colorAnimation.easingCurve().type();
}

void ZVKButton::setState(ZVKButton::State s)
{
    // Guards the property and slot against integers cast to State that name no state.
    if (s == Gray || s == Yes || s == No)
        enterState(s);
}

void ZVKButton::enterState(State s)
{
    // Example: enterState(No) makes noColor the colour to return to; Gray uses grayColor, which
    // may come from the palette.
    m_stateColor = s == Yes ? m_yesColor : s == No ? m_noColor : m_grayColor;
    applyState(s);
    // Also when the state stays: its colour may have been changed meanwhile.
    animateColor(m_stateColor, false);
}

void ZVKButton::applyState(State s)
{
    if (s == m_state)
        return;
    const State prev = m_state;
    m_state = s;
    emit stateChanged(s, prev);
    // The ID variant carries clickID, not yesID or noID.
    emit stateChangedID(m_clickID, s, prev);
}

void ZVKButton::showColor(const QColor& c)
{
    m_currentColor = c;
    // The style paints the face from the Button role; the palette's other colours, a form's among
    // them, stay.
    QPalette shown = palette();
    shown.setBrush(QPalette::Button, QBrush(c));
    // Set around setPalette so that changeEvent treats this palette change as the face's own and
    // skips it.
    m_showingColor = true;
    setPalette(shown);
    m_showingColor = false;
}

void ZVKButton::changeEvent(QEvent* e)
{
    QToolButton::changeEvent(e);
    // Only outside palette changes go further.
    if (e->type() != QEvent::PaletteChange || m_showingColor)
        return;
    const QPalette set = palette();
    const QColor button = set.color(QPalette::Button);
    // A palette that already shows the current colour brings nothing new.
    if (button == m_currentColor)
        return;
    // Adopted only when the palette explicitly sets the Button role, not when it merely inherits
    // one.
    if (set.resolve() & (1u << QPalette::Button)) {
        // A gray button that is showing the gray colour moves to the new one; a Yes or No state
        // keeps its colour.
        if (m_state == Gray && m_stateColor == m_grayColor && m_grayFromPalette)
            m_stateColor = button;
        if (m_grayFromPalette)
            m_grayColor = button;
        if (m_upFromPalette)
            m_upColor = button;
    }
    // Stops a running fade and repaints the state colour at once, over the outside palette's
    // Button.
    m_colorAnimation.stop();
    showColor(m_stateColor);
}

void ZVKButton::animateColor(const QColor& c, bool release)
{
    m_colorAnimation.stop();
    if (!m_animated) {
        showColor(c);
        return;
    }
    // Starting from the colour on show lets a new fade continue smoothly from the middle of an
    // interrupted one.
    m_colorAnimation.setStartValue(m_currentColor);
    m_colorAnimation.setEndValue(c);
    // Releases use the longer releaseDuration (1000 ms by default, against 300).
    m_colorAnimation.setDuration(release ? m_releaseDuration : m_animationDuration);
    m_colorAnimation.start();
}

void ZVKButton::blink(const QColor& c)
{
    m_blinkColor = c;
    if (m_blinkTimer)
        killTimer(m_blinkTimer);
    // A failed startTimer returns 0, the same "no flash pending" value timerEvent checks.
    m_blinkTimer = startTimer(m_blinkDelay, Qt::CoarseTimer);
}

void ZVKButton::timerEvent(QTimerEvent* e)
{
    if (m_blinkTimer == 0 || e->timerId() != m_blinkTimer) {
        QToolButton::timerEvent(e);
        return;
    }
    // The flash timer is one-shot: it is killed on its first expiry.
    killTimer(m_blinkTimer);
    m_blinkTimer = 0;
    // The flash colour jumps in, then fades back to the state colour over animationDuration.
    showColor(m_blinkColor);
    animateColor(m_stateColor, false);
}

void ZVKButton::parseCommand(QString command, QString* device, QString* packet, QVector<QVariant>* args)
{
    // Example: "dev.pkt(1, 2)" finds '(' at 7, so the arguments are "1" and " 2" (untrimmed
    // strings), the device is "dev" and the packet "pkt". A '(' at position 0 does not count as an
    // argument list.
    const int open = command.indexOf(QLatin1Char('('));
    if (open >= 1) {
        QString argText = command.mid(open).trimmed();
        // Drops the first and last characters, taken to be the brackets; qMax keeps a lone "("
        // from giving a negative length.
        argText = argText.mid(1, qMax(0, argText.size() - 2));
        command = command.left(open).trimmed();
        if (args) {
            // Arguments are appended to whatever args already holds.
            for (const QString& part : argText.split(QLatin1Char(','), Qt::KeepEmptyParts))
                args->append(QVariant(part));
        }
    }
    const QStringList parts = command.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    // Without a dot the device and packet outputs stay unset, though arguments were already added;
    // parts after the second are ignored.
    if (parts.size() < 2)
        return;
    if (device)
        *device = parts.at(0);
    if (packet)
        *packet = parts.at(1);
}

void ZVKButton::checkConnected()
{
    if (m_command.isEmpty())
        return;
    QString device, packet;
    parseCommand(m_command, &device, &packet, nullptr);
    // A closed database, an unknown device or an unknown packet all leave the button marked
    // disconnected.
    m_connected = false;
    if (ZVK::commandsDB.db.isOpen()) {
        const QList<ZVCommands::PacketInfo> known = ZVK::commandsDB.packets.value(device);
        for (const ZVCommands::PacketInfo& info : known) {
            if (info.name == packet) {
                m_connected = true;
                break;
            }
        }
    }
    // Repaints because the design-mode face shows the connected or disconnected image.
    update();
}

void ZVKButton::drawButton(QPainter& p)
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const int w = width();
    const int h = height();
    // Without an icon, or with text only, the style draws the whole button itself.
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
        // The picture gets 90 % of the button less 4 px, minus the text's room. Example: a 100×60
        // button with 15 px text under the icon gives 86×35, so a 48×48 icon becomes 35×35.
        int aw = qRound(w * 0.9) - 4;
        int ah = qRound(h * 0.9) - 4;
        if (option.toolButtonStyle == Qt::ToolButtonTextBesideIcon)
            aw -= tw;
        else if (option.toolButtonStyle == Qt::ToolButtonTextUnderIcon)
            ah -= th;
        QSize pictureSize = icon.actualSize(option.iconSize, QIcon::Normal, QIcon::Off);
        // Icons are only shrunk, never enlarged past their actual size.
        if (pictureSize.width() > aw || pictureSize.height() > ah)
            pictureSize.scale(aw, ah, Qt::KeepAspectRatio);
        const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : underMouse() ? QIcon::Active : QIcon::Normal;
        const QPixmap pixmap = icon.pixmap(pictureSize, mode, QIcon::Off);
        const int sw = pictureSize.width();
        const int sh = pictureSize.height();

        if (text.isEmpty() || option.toolButtonStyle == Qt::ToolButtonIconOnly) {
            p.drawPixmap(QRect((w - sw) / 2, (h - sh) / 2, sw, sh), pixmap);
        } else if (option.toolButtonStyle == Qt::ToolButtonTextBesideIcon) {
            // Icon and text are centred as a pair, with the icon to the left of the text, each
            // shifted 4 px out from the middle.
            p.drawPixmap(QRect((w - tw - sw) / 2 - 4, (h - sh) / 2, sw, sh), pixmap);
            p.drawText(QRect((w - tw + sw) / 2 + 4, 0, tw, h), Qt::AlignCenter, text);
        } else {
            p.drawPixmap(QRect((w - sw) / 2, (h - sh - th) / 2 - 4, sw, sh), pixmap);
            // The text starts 4 px below where the centred icon ends.
            const int top = (sh + h - th) / 2 + 4;
            p.drawText(QRect(0, top, w, h - top), Qt::AlignHCenter | Qt::AlignTop, text);
        }
    }
    // In design mode a hidden button stays visible, marked by the invisible image at the top
    // right.
    if (m_designMode && !m_buttonVisible)
        p.drawImage(w - 20, 4, m_invisibleImage);
}

void ZVKButton::setDesignMode(bool on)
{
    m_designMode = on;
    update();
}

void ZVKButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    drawButton(p);
    if (!m_designMode || m_command.isEmpty())
        return;
    QFont small = p.font();
    // A font set in pixels reports a point size of -1, so the 75 % reduction is applied to its
    // pixel size instead.
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() * 0.75);
    else
        small.setPixelSize(qMax(1, qRound(small.pixelSize() * 0.75)));
    p.setFont(small);
    p.drawImage(4, 4, m_connected ? m_connectedImage : m_disconnectedImage);
    const int fh = p.fontMetrics().height();
    p.drawText(24, (int(fh * 0.666) - 16) / 2 + 20, m_command);
}

QSize ZVKButton::sizeHint() const
{
    QSize hint = QToolButton::sizeHint();
    if (!icon().isNull() && toolButtonStyle() != Qt::ToolButtonTextOnly) {
        const QSize iconActual = icon().actualSize(iconSize(), QIcon::Normal, QIcon::Off);
        // Adds room for the 10 % that drawButton keeps free around the icon. Example: a 32×32 icon
        // adds 3×3.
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
    // The fade to the down colour begins before the base class handles the press; pressedID
    // follows.
    animateColor(m_downColor, false);
    QToolButton::mousePressEvent(e);
    emit pressedID(m_clickID);
}

void ZVKButton::mouseReleaseEvent(QMouseEvent* e)
{
    // Cuts a press fade short, so every release starts from the down colour.
    showColor(m_downColor);
    animateColor(m_stateColor, true);
    QToolButton::mouseReleaseEvent(e);
    emit releasedID(m_clickID);
}

void ZVKButton::invokeQueued(const char* slot)
{
    QMetaObject::invokeMethod(this, slot, Qt::QueuedConnection);
}

void ZVKButton::_clicked()
{
    emit clickedID(m_clickID);
}

void ZVKButton::_toggled(bool on)
{
    // With autoGray, unchecking a checkable button returns it to Gray before toggledID is emitted.
    if (!on && m_autoGray)
        enterState(Gray);
    emit toggledID(m_clickID, on);
}

void ZVKButton::enable()
{
    setEnabled(true);
}

void ZVKButton::disable()
{
    // Grays the button first, so a disabled button never shows Yes or No.
    enterState(Gray);
    setEnabled(false);
}

void ZVKButton::setClickID(int id)
{
    m_clickID = id;
    checkConnected();
}

void ZVKButton::setYesID(int id)
{
    m_yesID = id;
}

void ZVKButton::setNoID(int id)
{
    m_noID = id;
}

void ZVKButton::setButtonVisible(bool yes)
{
    // Outside design mode the property really shows or hides the widget.
    if (!m_designMode) {
        setVisible(yes);
        return;
    }
    m_buttonVisible = yes;
    update();
}

void ZVKButton::setCommand(QString cmd)
{
    m_command = cmd;
    checkConnected();
}

void ZVKButton::setDownColor(QColor col)
{
    m_downColor = col;
}

void ZVKButton::setUpColor(QColor col)
{
    m_upColor = col;
    // Once a colour is given, outside palettes no longer replace it.
    m_upFromPalette = false;
}

void ZVKButton::setGrayColor(QColor col)
{
    m_grayColor = col;
    m_grayFromPalette = false;
}

void ZVKButton::setYesColor(QColor col)
{
    m_yesColor = col;
}

void ZVKButton::setNoColor(QColor col)
{
    m_noColor = col;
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
    blink(m_yesColor);
}

void ZVKButton::blinkNo()
{
    blink(m_noColor);
}

void ZVKButton::blinkYesOrNo(bool yes)
{
    blink(yes ? m_yesColor : m_noColor);
}

void ZVKButton::blinkNoOrYes(bool no)
{
    blink(no ? m_noColor : m_yesColor);
}

void ZVKButton::enableID(int yes_id)
{
    if (yes_id == m_yesID)
        setEnabled(true);
}

void ZVKButton::disableID(int yes_id)
{
    // Goes through disable, so the button is grayed as well.
    if (yes_id == m_yesID)
        disable();
}

void ZVKButton::setStateID(int yes_id, ZVKButton::State s)
{
    // Goes through setState, so values that name no state are ignored here too.
    if (yes_id == m_yesID)
        setState(s);
}

void ZVKButton::setStateGrayID(int yes_id)
{
    if (yes_id == m_yesID)
        enterState(Gray);
}

void ZVKButton::setStateYesID(int yes_id)
{
    if (yes_id == m_yesID)
        enterState(Yes);
}

// The No slots match noID, while the Gray and Yes ones match yesID.
void ZVKButton::setStateNoID(int no_id)
{
    if (no_id == m_noID)
        enterState(No);
}

void ZVKButton::setStateYesOrNoID(int yes_id, bool yes)
{
    if (yes_id == m_yesID)
        setStateYesOrNo(yes);
}

void ZVKButton::setStateYesOrGrayID(int yes_id, bool yes)
{
    if (yes_id == m_yesID)
        setStateYesOrGray(yes);
}

void ZVKButton::setStateNoOrYesID(int no_id, bool no)
{
    if (no_id == m_noID)
        setStateNoOrYes(no);
}

void ZVKButton::setStateNoOrGrayID(int no_id, bool no)
{
    if (no_id == m_noID)
        setStateNoOrGray(no);
}

// These variants always change the state. Example: with yesID 5, an argument of 5 gives Yes and 7
// gives Gray.
void ZVKButton::setStateYesIDOrGray(int yes_id)
{
    enterState(yes_id == m_yesID ? Yes : Gray);
}

void ZVKButton::setStateYesIDOrNo(int yes_id)
{
    enterState(yes_id == m_yesID ? Yes : No);
}

void ZVKButton::setStateNoIDOrYes(int no_id)
{
    enterState(no_id == m_noID ? No : Yes);
}

void ZVKButton::setStateNoIDOrGray(int no_id)
{
    enterState(no_id == m_noID ? No : Gray);
}

void ZVKButton::blinkYesID(int yes_id)
{
    if (yes_id == m_yesID)
        blinkYes();
}

void ZVKButton::blinkNoID(int no_id)
{
    if (no_id == m_noID)
        blinkNo();
}

void ZVKButton::blinkYesOrNoID(int yes_id, bool yes)
{
    if (yes_id == m_yesID)
        blinkYesOrNo(yes);
}

void ZVKButton::blinkNoOrYesID(int no_id, bool no)
{
    if (no_id == m_noID)
        blinkNoOrYes(no);
}

void ZVKButton::setColor(QColor col)
{
    m_stateColor = col;
    // Lasts until the next state entry, which picks its own colour again.
    animateColor(col, false);
}

void ZVKButton::setCurrentColor(QColor col)
{
    showColor(col);
}

void ZVKButton::setAutoGray(bool yes)
{
    m_autoGray = yes;
}

void ZVKButton::setAnimated(bool yes)
{
    m_animated = yes;
}

void ZVKButton::setAnimationDuration(int dur)
{
    m_animationDuration = dur;
}

void ZVKButton::setReleaseDuration(int dur)
{
    m_releaseDuration = dur;
}

void ZVKButton::setAnimationCurve(QEasingCurve::Type curve)
{
    // The curve is kept only in the animation; animationCurve reads it back from there.
    m_colorAnimation.setEasingCurve(curve);
}

void ZVKButton::setBlinkDelay(int dur)
{
    m_blinkDelay = dur;
}

void ZVKButton::delayedClick()
{
    // click and toggle are the base button's slots, invoked by name through a queued call.
    invokeQueued("click");
}

void ZVKButton::delayedToggle()
{
    invokeQueued("toggle");
}

void ZVKButton::delayedClickID(int yes_id)
{
    if (yes_id == m_yesID)
        invokeQueued("click");
}

void ZVKButton::delayedToggleID(int yes_id)
{
    if (yes_id == m_yesID)
        invokeQueued("toggle");
}
