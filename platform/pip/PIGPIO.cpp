/*
 * Drives GPIO lines of gpiochip0 through libgpiod. PIGPIO is one process-wide instance; each call
 * locks its mutex and forwards to the current driver, which setDriver can swap. ChipDriver opens
 * the chip on the first claim and maps each claimed pin to its line and direction, and pinSet and
 * pinGet act only on pins in that map. It releases every line and closes the chip when destroyed.
 */
#include "PIGPIO.h"

#include "PICout.h"

#include <gpiod.h>

#include <cerrno>
#include <map>

namespace {

constexpr const char* chipName = "gpiochip0";
constexpr const char* consumer = "pip";

// Lines of the first GPIO chip through libgpiod; the chip is opened on the first claim and kept open.
class ChipDriver : public PIGPIO::Driver {
public:
    ~ChipDriver() override
    {
        for (auto& l : lines)
            gpiod_line_release(l.second.line);
        if (chip)
            gpiod_chip_close(chip);
    }

    bool initPin(int pin, PIGPIO::Direction direction) override
    {
        if (pin < 0 || !openChip())
            return false;
        // A pin claimed again is released first, so its direction can change; if the new claim
        // fails, the pin is left unclaimed.
        auto known = lines.find(pin);
        if (known != lines.end()) {
            gpiod_line_release(known->second.line);
            lines.erase(known);
        }
        gpiod_line* line = gpiod_chip_get_line(chip, unsigned(pin));
        if (!line) {
            PICout(piDebug) << "PIGPIO: no pin" << pin << "on" << chipName;
            return false;
        }
        // An output line starts low.
        const int r = direction == PIGPIO::Out ? gpiod_line_request_output(line, consumer, 0)
                                               : gpiod_line_request_input(line, consumer);
        if (r != 0) {
            PICout(piDebug) << "PIGPIO: cannot claim pin" << pin << "errno" << errno;
            return false;
        }
        lines[pin] = Line{line, direction};
        return true;
    }

    bool pinSet(int pin, bool value) override
    {
        auto l = lines.find(pin);
        // Unclaimed pins and inputs are refused; PIGPIO::pinSet drops this result.
        if (l == lines.end() || l->second.direction != PIGPIO::Out)
            return false;
        return gpiod_line_set_value(l->second.line, value ? 1 : 0) == 0;
    }

    bool pinGet(int pin) override
    {
        auto l = lines.find(pin);
        // A failed read (negative) counts as low, like an unclaimed pin.
        return l != lines.end() && gpiod_line_get_value(l->second.line) > 0;
    }

private:
    struct Line {
        gpiod_line* line;
        PIGPIO::Direction direction;
    };

    bool openChip()
    {
        if (!chip)
            chip = gpiod_chip_open_by_name(chipName);
        // Said once: a host without GPIO would otherwise repeat it for every claim.
        if (!chip && !chipMissing)
            PICout(piDebug) << "PIGPIO: no" << chipName << "errno" << errno;
        chipMissing = !chip;
        return chip != nullptr;
    }

    gpiod_chip* chip = nullptr;
    bool chipMissing = false;
    std::map<int, Line> lines;
};

} // namespace

PIGPIO::PIGPIO() : driver(std::make_unique<ChipDriver>())
{}

PIGPIO* PIGPIO::instance()
{
    static PIGPIO gpio;
    return &gpio;
}

bool PIGPIO::initPin(int pin, Direction direction)
{
    std::lock_guard<std::mutex> guard(mutex);
    return driver && driver->initPin(pin, direction);
}

void PIGPIO::pinSet(int pin, bool value)
{
    std::lock_guard<std::mutex> guard(mutex);
    if (driver)
        driver->pinSet(pin, value);
}

bool PIGPIO::pinGet(int pin)
{
    std::lock_guard<std::mutex> guard(mutex);
    return driver && driver->pinGet(pin);
}

std::unique_ptr<PIGPIO::Driver> PIGPIO::setDriver(std::unique_ptr<Driver> replacement)
{
    std::lock_guard<std::mutex> guard(mutex);
    // The previous driver goes back to the caller, so it is destroyed outside the lock or can be
    // put back later.
    std::swap(driver, replacement);
    return replacement;
}
