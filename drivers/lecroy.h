#pragma once

#include "visa/visadevice.h"

// The built-in driver of LeCroy DSOs.
class Lecroy : public VisaDevice
{
    Q_OBJECT

public:
    explicit Lecroy(const QString &resource, QObject *parent = nullptr);
};
