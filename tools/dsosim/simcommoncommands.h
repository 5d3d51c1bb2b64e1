#pragma once

#include <QVector>

#include "tools/dsosim/simfamily.h"

// The IEEE 488.2 common commands and the SCPI error queue, the same on every
// family: "*IDN?", "*OPC?", "*OPC", "*WAI", "*RST", "*CLS", "SYSTem:ERRor?".
class SimCommonCommands
{
public:
    static QVector<SimCommandEntry> entries();
};
