#pragma once

#include <QVector>

#include "tools/dsosim/simfamily.h"

// The IEEE 488.2 common commands and the SCPI error queue, the same on every
// family: "*IDN?", "*OPC?", "*OPC", "*WAI", "*RST", "*CLS", "SYSTem:ERRor?".
// And the simulator's own commands for tests, which no DSO has and which are
// not recorded among the commands received:
//   "SIMulator:STATe?"            the instrument's state as JSON (SimStateReport)
//   "SIMulator:CLEar"             forgets the commands received so far
//   "SIMulator:SETting 'NAME','VALUE'"  changes one setting ("CH1:AMPLITUDE")
class SimCommonCommands
{
public:
    static QVector<SimCommandEntry> entries();
    // Restores the settings from the command's one block argument, the way
    // the families that take a setup as a block do; the DSO is busy for
    // busyMs after.
    static SimReply restoreSetupBlock(SimContext &context, int busyMs);
};
