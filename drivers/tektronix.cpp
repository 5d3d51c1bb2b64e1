#include "drivers/tektronix.h"

Tektronix::Tektronix(const QString &resource, QObject *parent) : VisaDevice(resource, parent)
{
    setDeviceType(1);
}
