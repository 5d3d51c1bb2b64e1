#include "drivers/agilent.h"

Agilent::Agilent(const QString &resource, QObject *parent) : VisaDevice(resource, parent)
{
    setDeviceType(4);
}
