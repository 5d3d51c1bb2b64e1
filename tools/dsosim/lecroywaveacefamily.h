#pragma once

class SimFamily;

// The family "lecroy": the LeCroy WaveAce series. Its commands have a short
// and a long name ("PAVA?" and "PARAMETER_VALUE?"); answers start with the
// short or long header, or none, as COMM_HEADER says ("CHDR SHORT": "C1:PAVA
// CUST1,2.00E+00V"). "PNSU?" answers the panel setup as "PNSU #9<length><data>",
// which written back restores it. "PAVA? CUST<n>" answers custom parameter n
// as PACU defines it, "****" in place of the value while its trace is off,
// and the parameter's state after it while statistics (PASTAT) are on.
// "SCREEN_DUMP" sends the screen as a file in the format HARDCOPY_SETUP chose.
class LecroyWaveAceFamily
{
public:
    static const SimFamily &family();
};
