/*
 * A widget for one device whose commands and answer patterns come from the default SQL database,
 * looked up by the id given to setCurrentID. Command text turns into bytes through parseSendData,
 * with hex pieces, the device byte, numbered arguments and evaluated expressions. Received bytes
 * are matched against the compiled answer patterns, and each match emits the answer id and its
 * captured bytes. setCurrentID must run before sending or receiving means anything, and buildDebug
 * must run first for the widget to be shown at all.
 */
#include "LocalDevice.h"

#include "PICout.h"

#include <QDebug>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Milliseconds between refreshes of the debug text, once buildDebug has started its timer.
const int debugRefreshInterval = 100;
// Dynamic property holding the published device name; it is emptied whenever the lookup finds no
// device.
const char* const devNameProperty = "__devname";

// Rounded half away from zero, then the low 8 bits of the integer; anything not finite gives 0.
quint8 lowByteOf(double v)
{
    if (!std::isfinite(v))
        return 0;
    // The remainder keeps its sign before the mask, so 300.4 gives 300 and then 44, while -2.5
    // gives -3 and then 253.
    const double rounded = v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
    return quint8(qint64(std::fmod(rounded, 256.0)) & 0xFF);
}

int hexValue(const QString& piece)
{
    // Hex without a prefix: "ff" gives 255, and a piece that is not hex gives 0.
    return piece.toInt(nullptr, 16);
}

// The number after the '%' of an argument or capture piece; 0 when it is not one.
int slotNumber(const QString& piece)
{
    return piece.midRef(1).toInt();
}

QStringList piecesOf(const QString& text)
{
    // Runs of spaces give no empty pieces, but a tab stays inside its piece.
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

LocalDevice::LocalDevice(QWidget* parent) : QWidget(parent)
{
    // Registered by name so that PIByteArray can be carried by queued signal connections, such as
    // the one for sending.
    qRegisterMetaType<PIByteArray>("PIByteArray");
    m_icon = QImage(QStringLiteral(":/icons/local_device.png"))
                 .scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Texts from the database are shown as they are, never as markup.
    m_debugLabel.setTextFormat(Qt::PlainText);
    setToolTip(QStringLiteral("Unknown device"));
}

QSize LocalDevice::sizeHint() const
{
    return QSize(230, 95);
}

void LocalDevice::buildDebug()
{
    // A second call would put a second layout on the widget, so the build runs once only.
    if (m_debug)
        return;
    m_debug = true;
    m_debugLabel.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setWidget(&m_debugLabel);
    layout->addWidget(area);
    // The id is kept so that timerEvent can tell this timer apart from any other.
    m_debugTimer = startTimer(debugRefreshInterval, Qt::CoarseTimer);
}

void LocalDevice::enable()
{
    setEnabled(true);
}

void LocalDevice::disable()
{
    setEnabled(false);
}

void LocalDevice::setCurrentID(int id)
{
    // Selecting the same id again reloads nothing, and the counters and texts are kept.
    if (id == m_currentID)
        return;
    m_infoText.clear();
    m_commandsText = QStringLiteral("Commands:");
    m_answersText = QStringLiteral("Answers:");
    setToolTip(QString());
    // The id is stored before any query, so a failed lookup still counts as current, and the same
    // id does not retry it.
    m_currentID = id;

    // Every value reaches a query as a bound parameter, so nothing read from the database can change what
    // a later query does.
    const QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    int device = 0;
    QString entryName;
    {
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral("SELECT current.device,current.name,current.device_id FROM current "
                                          "WHERE (current.id=?);")))
            return;
        query.addBindValue(id);
        if (!query.exec())
            return;
        // No such row: the device is forgotten, and with m_infoText empty the debug text reads
        // "Unknown device".
        if (!query.next()) {
            forgetDevice();
            refreshDebug();
            return;
        }
        device = query.value(0).toInt();
        entryName = query.value(1).toString();
        // device_id is the byte that %id stands for; it must be set before compileAnswer runs
        // below, because the answers bake it into their patterns.
        m_deviceByte = query.value(2).toInt();
    }

    QString deviceName;
    QString vendorName;
    {
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral("SELECT devices.name,vendors.name FROM devices,vendors "
                                          "WHERE (devices.id=? AND devices.vendor=vendors.id);")))
            return;
        query.addBindValue(device);
        if (!query.exec())
            return;
        // The lists are cleared only once this lookup has run, so if a query before here fails,
        // the previous device's commands and answers stay.
        m_commands.clear();
        m_descriptions.clear();
        m_answers.clear();
        setProperty(devNameProperty, QString());
        if (!query.next()) {
            refreshDebug();
            return;
        }
        deviceName = query.value(0).toString();
        vendorName = query.value(1).toString();
    }

    // One-pass arg() throughout: a '%1' inside a name from the database stays text.
    const QString publishedName = prepareDevName(QStringLiteral("%1 (%2 %3)").arg(entryName, deviceName, vendorName));
    setProperty(devNameProperty, publishedName);
    m_infoText = QStringLiteral("%1\nid(current) = %2, id(device) = %3")
                     .arg(publishedName, QString::number(m_currentID), QString::number(m_deviceByte));

    {
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral("SELECT commands.id,commands.command,commands.description FROM commands "
                                          "WHERE (commands.device=?);")))
            return;
        query.addBindValue(device);
        if (!query.exec())
            return;
        while (query.next()) {
            const int commandID = query.value(0).toInt();
            const QString command = query.value(1).toString();
            const QString description = query.value(2).toString();
            // A repeated command id overwrites the map entry, yet both rows are still listed in
            // the text.
            m_commands[commandID] = command;
            m_descriptions[commandID] = description;
            m_commandsText += QStringLiteral("\n%1: %2 (%3)").arg(QString::number(commandID), command, description);
        }
        qDebug() << "commands" << m_commands;
    }

    {
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral("SELECT answers.id,answers.command,answers.description FROM answers "
                                          "WHERE (answers.device=?);")))
            return;
        query.addBindValue(device);
        if (!query.exec())
            return;
        while (query.next()) {
            const int answerID = query.value(0).toInt();
            const QString answer = query.value(1).toString();
            m_answersText +=
                QStringLiteral("\n%1: %2 (%3)").arg(QString::number(answerID), answer, query.value(2).toString());
            // Compiled once here; for example "01 %id %2 ff" with device byte 5 becomes [1, 5, ~2
            // = -3, 255].
            m_answers[answerID] = compileAnswer(answer);
        }
        qDebug() << "answers" << m_answers;
    }

    // refreshDebug replaces this tooltip with the debug text when debug mode is on.
    setToolTip(QStringLiteral("%1\n%2\n%3").arg(m_infoText, m_commandsText, m_answersText));
    refreshDebug();
}

void LocalDevice::forgetDevice()
{
    m_commands.clear();
    m_descriptions.clear();
    m_answers.clear();
    m_deviceByte = -1;
    setProperty(devNameProperty, QString());
}

// Entries of zero or more are bytes that must match exactly, and a negative entry n captures into
// slot ~n. A '%' piece that is no number, such as "%(a0)", becomes ~0 and captures into slot 0.
QVector<int> LocalDevice::compileAnswer(const QString& text) const
{
    QVector<int> pattern;
    for (const QString& piece : piecesOf(text)) {
        if (!piece.startsWith(QLatin1Char('%')))
            pattern << hexValue(piece);
        else if (piece == QLatin1String("%id"))
            pattern << m_deviceByte;
        else
            pattern << ~slotNumber(piece);
    }
    return pattern;
}

void LocalDevice::setDeviceReadPath(QString path)
{
    m_deviceReadPath = path;
    // A PIString copy is kept for the log line in receivedLocal.
    m_readPathText = PIString(path);
}

void LocalDevice::setDeviceSendPath(QString path)
{
    m_deviceSendPath = path;
}

void LocalDevice::setTwitchGPIO(bool yes)
{
    m_twitchGPIO = yes;
}

void LocalDevice::setTwitchPinNumber(int pin)
{
    m_twitchPinNumber = pin;
}

void LocalDevice::setTwitchPinReadState(bool level)
{
    m_twitchPinReadState = level;
}

void LocalDevice::setTwitchPinSendState(bool level)
{
    m_twitchPinSendState = level;
}

void LocalDevice::setArgument(int id, int value)
{
    m_arguments[id] = value;
    // Each argument becomes the variable "a<id>" for expressions: after setArgument(1, 7), the
    // piece "%(a1*2)" sends 14.
    m_evaluator.setVariable(PIString(QStringLiteral("a%1").arg(id)), complexd(value, 0));
}

void LocalDevice::setArgument0(int value)
{
    setArgument(0, value);
}

void LocalDevice::setArgument1(int value)
{
    setArgument(1, value);
}

void LocalDevice::setArgument2(int value)
{
    setArgument(2, value);
}

void LocalDevice::setArgument3(int value)
{
    setArgument(3, value);
}

// With device byte 3 and argument 1 set to 300, "10 %id %1" gives 10 03 2C, since only the low
// byte of each value is kept.
PIByteArray LocalDevice::parseSendData(const QString& text)
{
    PIByteArray data;
    for (const QString& piece : piecesOf(text)) {
        if (!piece.startsWith(QLatin1Char('%'))) {
            data.append(quint8(hexValue(piece)));
        } else if (piece == QLatin1String("%id")) {
            data.append(quint8(m_deviceByte));
        } else if (piece.startsWith(QLatin1String("%("))) {
            // mid(1) drops only the '%', so the expression is checked with its parentheses.
            if (!m_evaluator.check(PIString(piece.mid(1)))) {
                qDebug().noquote() << "command evaluation error:" << m_evaluator.error().toQString();
                // A failed expression adds no byte, so the data comes out one byte shorter than
                // the piece count.
                continue;
            }
            data.append(lowByteOf(m_evaluator.evaluate().real()));
        } else {
            // An argument never set reads as 0.
            data.append(quint8(m_arguments.value(slotNumber(piece))));
        }
    }
    return data;
}

void LocalDevice::sendCommand(int cmd_ID)
{
    // An unknown id gives empty text, so no bytes go out, but the empty data is still emitted and
    // counted.
    send(m_commands.value(cmd_ID));
}

void LocalDevice::sendCommand(QString cmd)
{
    send(cmd);
}

void LocalDevice::sendPrepared(PIByteArray data)
{
    // A disabled widget neither emits nor counts anything.
    if (!isEnabled())
        return;
    emit sending(data);
    ++m_sentCount;
    // sendLocal here only logs the bytes.
    sendLocal(data);
}

void LocalDevice::send(QString cmd)
{
    if (!isEnabled())
        return;
    sendPrepared(parseSendData(cmd));
}

void LocalDevice::received(QByteArray data, QString from)
{
    Q_UNUSED(from)
    receivedLocal(data);
}

QString LocalDevice::prepareDevName(const QString& name)
{
    return name + QStringLiteral(" [local]");
}

// Empty here; it fills one line of the debug text.
QString LocalDevice::additionalDevInfo()
{
    return QString();
}

void LocalDevice::receivedLocal(const QByteArray& data)
{
    if (!isEnabled())
        return;
    piCout << m_readPathText << "received" << data.toHex().constData();
    // Answers are tried in ascending id order, and the first pattern that matches wins.
    for (auto answer = m_answers.cbegin(); answer != m_answers.cend(); ++answer) {
        const QVector<int>& pattern = answer.value();
        // Only exact lengths are compared, so a pattern never matches a prefix or a longer reply.
        if (pattern.size() != data.size())
            continue;
        QMap<int, int> captures;
        bool matched = true;
        for (int i = 0; i < pattern.size() && matched; ++i) {
            const int byte = quint8(data.at(i));
            // With pattern [1, 5, -3, 255], the data 01 05 2A FF matches and captures slot 2 = 42.
            if (pattern.at(i) >= 0)
                matched = pattern.at(i) == byte;
            else
                captures[~pattern.at(i)] = byte;
        }
        if (!matched)
            continue;
        // The answers may change under the signals (a slot may load another device): nothing of them is
        // used after the first emit.
        ++m_receivedCount;
        emit receivedAnswerID(answer.key());
        for (auto capture = captures.cbegin(); capture != captures.cend(); ++capture)
            emit receivedAnswerArg(capture.key(), capture.value());
        void (LocalDevice::*const slotSignals[])(int) = {
            &LocalDevice::receivedAnswerArg0, &LocalDevice::receivedAnswerArg1, &LocalDevice::receivedAnswerArg2,
            &LocalDevice::receivedAnswerArg3};
        // Slots 0 to 3 also get their own signal; higher slots arrive only through
        // receivedAnswerArg.
        for (int slot = 0; slot < 4; ++slot) {
            if (captures.contains(slot))
                emit(this->*slotSignals[slot])(captures.value(slot));
        }
        return;
    }
}

void LocalDevice::sendLocal(const PIByteArray& data)
{
    if (!isEnabled())
        return;
    piCout << "sended" << data.toHex().constData();
}

void LocalDevice::dataReceived(QByteArray data, QString from)
{
    received(data, from);
}

void LocalDevice::refreshDebug()
{
    if (!m_debug)
        return;
    // Without info text, meaning no device was found, only "Unknown device" is shown.
    const QString text = m_infoText.isEmpty()
        ? QStringLiteral("Unknown device")
        : QStringLiteral("%1\nDevice Read: %2\nDevice Send: %3\n%4\nSended / Received: %5 / %6\n\n%7\n\n%8")
              .arg(m_infoText, m_deviceReadPath, m_deviceSendPath, additionalDevInfo(), QString::number(m_sentCount),
                   QString::number(m_receivedCount), m_commandsText, m_answersText);
    m_debugLabel.setText(text);
    // The tooltip follows the debug text on every refresh.
    setToolTip(text);
}

void LocalDevice::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_debugTimer)
        refreshDebug();
    else
        QWidget::timerEvent(event);
}

void LocalDevice::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    // The icon sits 28 px in from the right edge and 8 px down from the top.
    painter.drawImage(width() - m_icon.width() - 28, 8, m_icon);
}

void LocalDevice::setVisible(bool visible)
{
    // Outside debug mode the widget never becomes visible, whatever a caller asks for.
    QWidget::setVisible(visible && m_debug);
}

// A child is shown with its parent without a call of setVisible; it hides itself again here.
void LocalDevice::showEvent(QShowEvent* event)
{
    if (!m_debug) {
        // The event is ignored and the widget hides itself at once.
        event->ignore();
        hide();
        return;
    }
    QWidget::showEvent(event);
}
