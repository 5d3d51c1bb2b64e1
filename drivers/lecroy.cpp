#include "drivers/lecroy.h"

Lecroy::Lecroy(const QString &resource, QObject *parent) : VisaDevice(resource, parent)
{
    setDeviceType(2);
}
