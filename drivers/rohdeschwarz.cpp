#include "drivers/rohdeschwarz.h"

RohdeSchwarz::RohdeSchwarz(const QString &resource, QObject *parent) : VisaDevice(resource, parent)
{
    setDeviceType(3);
}
