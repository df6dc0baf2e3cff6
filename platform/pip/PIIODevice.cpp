#include "PIIODevice.h"

bool PIIODevice::open()
{
    if (isOpened())
        return true;
    setOpened(openDevice());
    if (isOpened())
        opened();
    return isOpened();
}

bool PIIODevice::open(const PIString& path, DeviceMode mode)
{
    if (isOpened())
        close();
    devicePath = path;
    deviceMode = mode;
    return open();
}

bool PIIODevice::close()
{
    const bool wasOpen = closeDevice();
    setOpened(false);
    if (wasOpen)
        closed();
    return wasOpen;
}

void PIIODevice::stopThreadedRead()
{
    stop(false);
    interrupt();
}

int PIIODevice::write(const PIByteArray&)
{
    return -1;
}
