#pragma once

#include "visa/visadevice.h"

// The built-in driver of Agilent and Keysight DSOs.
class Agilent : public VisaDevice
{
    Q_OBJECT

public:
    explicit Agilent(const QString &resource, QObject *parent = nullptr);
};
