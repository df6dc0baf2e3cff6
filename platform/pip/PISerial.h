#pragma once

#include "PIIODevice.h"

#include <condition_variable>
#include <mutex>

struct termios;

// A serial port through termios: raw bytes at a speed, data bit count, parity and stop bits. The
// settings live in the device properties "inSpeed", "outSpeed", "dataBitsCount" and "parameters".
// Writes block until the port took every byte or the port is closed; the device's thread reads.
class PISerial : public PIIODevice {
public:
    enum Parameters : int {
        ParityControl = 0x01,
        ParityOdd = 0x02, // with ParityControl
        TwoStopBits = 0x04
    };

    PISerial();
    explicit PISerial(const PIString& path, int speed = 115200, int parameters = 0);
    ~PISerial() override;

    const char* className() const override { return "PISerial"; }
    const char* parentClassName() const override { return "PIIODevice"; }
    PIString fullPathPrefix() const override { return "ser"; }

    // Baud, input and output alike.
    void setSpeed(int speed);
    int inSpeed() const { return property("inSpeed").toInt(); }
    void setInSpeed(int speed) { setProperty("inSpeed", speed); }
    int outSpeed() const { return property("outSpeed").toInt(); }
    void setOutSpeed(int speed) { setProperty("outSpeed", speed); }
    int dataBitsCount() const { return property("dataBitsCount").toInt(); }
    void setDataBitsCount(int bits) { setProperty("dataBitsCount", bits); }
    int parameters() const { return property("parameters").toInt(); }
    void setParameters(int parameters) { setProperty("parameters", parameters); }
    void setParameter(Parameters parameter, bool on = true);
    bool isParameterSet(Parameters parameter) const { return parameters() & parameter; }

    // Gives the settings to the open port (a closed one takes them when it opens). A speed the port
    // cannot run at (0 or less among them: that would hang the line up) or a data bit count outside 5..8
    // is not applied and gives false; the port keeps its previous value of that setting.
    bool applySettings();
    // Puts the settings into t, the port's current ones, as applySettings() gives them to the port: raw
    // bytes, receiver on, no modem or flow control. False as for applySettings(), with the refused
    // values left as they were in t.
    bool lineSettings(termios& t) const;
    // Bytes written but not yet sent by the port; -1 when closed.
    int bytesToSend() const;
    static bool isSpeedSupported(int speed);

protected:
    bool openDevice() override;
    bool closeDevice() override;
    int writeDevice(const void* data, int size) override;
    void interrupt() override;
    void run() override;

private:
    // Marks the port in use, so that closing waits for the user; -1 when closed or closing.
    int acquire();
    void release();
    bool applySettingsTo(int fd);
    void signalWake();
    void drainWake();

    mutable std::mutex portMutex;
    std::condition_variable portIdle;
    int portFd = -1;
    int users = 0;
    bool closing = false;
    // Wakes the reader when the port closes or the thread stops.
    int wakeFd = -1;
};
