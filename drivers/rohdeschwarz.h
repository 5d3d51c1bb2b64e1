#pragma once

#include "visa/visadevice.h"

// The built-in driver of Rohde & Schwarz DSOs.
class RohdeSchwarz : public VisaDevice
{
    Q_OBJECT

public:
    explicit RohdeSchwarz(const QString &resource, QObject *parent = nullptr);
};
