#pragma once

#include <memory>
#include <mutex>

// The host's GPIO pins, numbered as the lines of its first GPIO chip. Every call goes to a driver: the
// chip's own through the GPIO character device, or one a test puts in its place to watch the levels.
class PIGPIO {
public:
    enum Direction : int { In = 0, Out = 1 };

    // What drives the pins. Calls may come from any thread, one at a time.
    class Driver {
    public:
        virtual ~Driver() = default;
        virtual bool initPin(int pin, Direction direction) = 0;
        virtual bool pinSet(int pin, bool value) = 0;
        virtual bool pinGet(int pin) = 0;
    };

    static PIGPIO* instance();

    // Claims the pin with that direction; false when the host has no such pin or it is taken.
    bool initPin(int pin, Direction direction = In);
    // Drives a pin claimed as an output; nothing for any other.
    void pinSet(int pin, bool value);
    bool pinGet(int pin);

    // Puts driver in place of the current one and hands the current one back.
    std::unique_ptr<Driver> setDriver(std::unique_ptr<Driver> driver);

private:
    PIGPIO();

    std::mutex mutex;
    std::unique_ptr<Driver> driver;
};
