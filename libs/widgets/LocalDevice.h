#pragma once

#include "PIByteArray.h"
#include "PIEvaluator.h"
#include "PIString.h"

#include <QImage>
#include <QLabel>
#include <QMap>
#include <QVector>
#include <QWidget>

// Stands for one device that a host program talks to over a byte channel. Configured from the device
// database on Qt's default SQL connection, it encodes command texts into packets (sending) and recognises
// received packets by their answer patterns (receivedAnswer...). It stays hidden unless its debug view is on.
class LocalDevice : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int currentID READ currentID WRITE setCurrentID)
    Q_PROPERTY(QString deviceReadPath READ deviceReadPath WRITE setDeviceReadPath)
    Q_PROPERTY(QString deviceSendPath READ deviceSendPath WRITE setDeviceSendPath)
    Q_PROPERTY(bool twitchGPIO READ twitchGPIO WRITE setTwitchGPIO)
    Q_PROPERTY(int twitchPinNumber READ twitchPinNumber WRITE setTwitchPinNumber)
    Q_PROPERTY(bool twitchPinReadState READ twitchPinReadState WRITE setTwitchPinReadState)
    Q_PROPERTY(bool twitchPinSendState READ twitchPinSendState WRITE setTwitchPinSendState)

public:
    explicit LocalDevice(QWidget* parent = nullptr);

    int currentID() const { return m_currentID; }
    QString deviceReadPath() const { return m_deviceReadPath; }
    QString deviceSendPath() const { return m_deviceSendPath; }
    // The paths and the twitch settings are kept for the host; the widget itself opens no device or pin.
    bool twitchGPIO() const { return m_twitchGPIO; }
    int twitchPinNumber() const { return m_twitchPinNumber; }
    bool twitchPinReadState() const { return m_twitchPinReadState; }
    bool twitchPinSendState() const { return m_twitchPinSendState; }

    // Turns the debug view on for the widget's life: identity, paths, counters, commands and answers,
    // refreshed every 100 ms and repeated in the tooltip.
    void buildDebug();
    // A command text as bytes, one per blank-separated piece: hex, "%id" (the bus identifier), "%N" (argument
    // N) or "%(expression)" over the arguments a0, a1, ...; each reduced to its low 8 bits.
    PIByteArray parseSendData(const QString& text);

    QSize sizeHint() const override;
    // Without the debug view the widget cannot be shown.
    void setVisible(bool visible) override;

public slots:
    void enable();
    void disable();
    // Loads the device of this entry of the "current" table; the same identifier again does nothing.
    void setCurrentID(int id);
    void setDeviceReadPath(QString path);
    void setDeviceSendPath(QString path);
    void setTwitchGPIO(bool yes);
    void setTwitchPinNumber(int pin);
    void setTwitchPinReadState(bool level);
    void setTwitchPinSendState(bool level);
    // The value of "%<id>" pieces, and of the variable "a<id>" in expressions.
    void setArgument(int id, int value);
    void setArgument0(int value);
    void setArgument1(int value);
    void setArgument2(int value);
    void setArgument3(int value);
    // An identifier without a command sends an empty packet.
    void sendCommand(int cmd_ID);
    void sendCommand(QString cmd);
    void sendPrepared(PIByteArray data);

signals:
    void receivedAnswerID(int answer_ID);
    // Once per captured slot, in ascending order, after receivedAnswerID.
    void receivedAnswerArg(int arg_num, int arg_value);
    // After those, for slots 0 to 3 that the answer captured.
    void receivedAnswerArg0(int arg0);
    void receivedAnswerArg1(int arg1);
    void receivedAnswerArg2(int arg2);
    void receivedAnswerArg3(int arg3);
    void sending(PIByteArray data);

protected:
    // Where a subclass routes traffic differently: by default a command is encoded and sent, received data
    // matched against the answers.
    virtual void send(QString cmd);
    virtual void received(QByteArray data, QString from);
    // The name shown for the device; by default followed by " [local]".
    virtual QString prepareDevName(const QString& name);
    // An extra line for the debug view.
    virtual QString additionalDevInfo();

    // Matches data against the answers, smallest identifier first, and reports the first that fits.
    void receivedLocal(const QByteArray& data);
    // The send diagnostic on the base layer's debug stream.
    void sendLocal(const PIByteArray& data);

    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void dataReceived(QByteArray data, QString from);

private:
    // Forgets the device: no name, commands or answers, no bus identifier.
    void forgetDevice();
    QVector<int> compileAnswer(const QString& text) const;
    void refreshDebug();

    QImage m_icon;
    QString m_deviceReadPath;
    QString m_deviceSendPath;
    QString m_infoText;
    QString m_commandsText;
    QString m_answersText;
    PIString m_readPathText;
    PIEvaluator m_evaluator;
    // Lives in the debug view's scroll area once that is built; as a member it goes before the area does.
    QLabel m_debugLabel;
    QMap<int, QString> m_commands;
    QMap<int, QString> m_descriptions;
    // Answer identifier -> one element per byte: a literal (0 or more) or ~N, a capture into slot N.
    QMap<int, QVector<int>> m_answers;
    QMap<int, int> m_arguments;
    int m_currentID = -1;
    int m_twitchPinNumber = 18;
    int m_deviceByte = -1;
    int m_sentCount = 0;
    int m_receivedCount = 0;
    int m_debugTimer = 0;
    bool m_twitchGPIO = true;
    bool m_twitchPinReadState = false;
    bool m_twitchPinSendState = true;
    bool m_debug = false;
};
