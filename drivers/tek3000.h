#pragma once

#include "drivers/tektronix.h"

// Every Tektronix DSO that is no Tek5000: the TDS3000 series, the three-digit
// TDS500, TDS600 and TDS700 models and the rest. Its screenshot is a BMP hard
// copy sent over the bus.
class Tek3000 : public Tektronix
{
    Q_OBJECT

public:
    explicit Tek3000(const QString &resource, QObject *parent = nullptr);

protected:
    void privQueryScreenDump(ImageCallback callback) override;
};
