#include "PIIODevice.h"

#include "PICollection.h"

PIIODevice::PIIODevice(const PIString& path, DeviceMode mode) : deviceMode(mode)
{
    setPath(path);
}

PIString PIIODevice::registeredName(const PIString& className)
{
    return "__S__collection_" + className + "__";
}

PIIODevice* PIIODevice::createFromFullPath(const PIString& fullPath)
{
    const int separator = fullPath.find("://");
    if (separator < 0)
        return nullptr;
    const PIString prefix = fullPath.left(separator);
    for (const PIObject* element : PICollection::groupElements(registryGroup)) {
        const auto* prototype = dynamic_cast<const PIIODevice*>(element);
        if (!prototype || prototype->fullPathPrefix() != prefix)
            continue;
        // The first prototype with that prefix decides: if its copy() gives nullptr, later
        // prototypes are not tried.
        PIIODevice* device = prototype->copy();
        if (device)
            device->configureFromFullPathDevice(fullPath.mid(separator + 3));
        return device;
    }
    return nullptr;
}

QVariant PIIODevice::property(const PIString& name) const
{
    std::lock_guard<std::mutex> guard(propertiesMutex);
    return properties.value(name);
}

void PIIODevice::setProperty(const PIString& name, const QVariant& value)
{
    std::lock_guard<std::mutex> guard(propertiesMutex);
    properties[name] = value;
}

void PIIODevice::configureFromFullPath(const PIString& fullPath)
{
    const PIString ownPrefix = fullPathPrefix() + "://";
    configureFromFullPathDevice(fullPath.startsWith(ownPrefix) ? fullPath.mid(ownPrefix.size()) : fullPath);
}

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
    setPath(path);
    deviceMode = mode;
    return open();
}

bool PIIODevice::close()
{
    const bool wasOpen = closeDevice();
    setOpened(false);
    // Closed is raised only when closeDevice() reports that something was open; the opened flag is
    // cleared either way.
    if (wasOpen)
        closed();
    return wasOpen;
}

void PIIODevice::stopThreadedRead()
{
    stop(false);
    interrupt();
}

int PIIODevice::write(const PIByteArray& data)
{
    return writeDevice(data.data(), data.size());
}
