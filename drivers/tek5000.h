#pragma once

#include "drivers/tektronix.h"

// Tektronix DPO5000, DPO7000, MSO5000, MSO7000, DSA and four-digit TDS5000,
// TDS6000 and TDS7000 DSOs. Its screenshot is exported to a PNG file on the
// DSO, which then prints the file over the bus.
class Tek5000 : public Tektronix
{
    Q_OBJECT

public:
    explicit Tek5000(const QString &resource, QObject *parent = nullptr);

protected:
    void privQueryScreenDump(ImageCallback callback) override;
};
