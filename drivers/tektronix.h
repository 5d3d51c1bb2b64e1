#pragma once

#include "visa/visadevice.h"

// The built-in driver of Tektronix DSOs, the base of the series classes;
// never created on its own.
class Tektronix : public VisaDevice
{
    Q_OBJECT

protected:
    explicit Tektronix(const QString &resource, QObject *parent = nullptr);
};
