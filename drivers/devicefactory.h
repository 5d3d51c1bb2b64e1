#pragma once

#include <QString>

class VisaDevice;

// Turns a type code into the driver class that serves the DSO.
class DeviceFactory
{
public:
    // A new device without parent for resource: Tek5000 or Tek3000 for type 1
    // (by the Tektronix model rule on model), Lecroy for 2, RohdeSchwarz for
    // 3, Agilent for 4, a plain VisaDevice for any other code.
    static VisaDevice *construct(int type, const QString &model, const QString &resource);

    // Whether a Tektronix model is driven as a Tek5000: its name, spaces
    // removed, starts with a prefix of the Tek5000 families (case-sensitive)
    // and has no TDS number or one above 1000. Logs the TDS number.
    static bool isTek5000Model(const QString &model);
};
