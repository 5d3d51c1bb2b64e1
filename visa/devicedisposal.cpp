/*
 * Deletes an idle device immediately and lets a busy one delete itself.
 */
#include "visa/devicedisposal.h"

#include "visa/visadevice.h"

void disposeVisaDevice(VisaDevice *device)
{
    if (!device->inProgress()) {
        delete device;
        return;
    }
    device->setParent(nullptr);
    // Drops outgoing connections only, so the request's watcher still reaches the device; the
    // connect below has to come after it.
    device->disconnect();
    QObject::connect(device, &VisaDevice::inProgressChanged, device, [device] {
        if (!device->inProgress())
            device->deleteLater();
    });
}
