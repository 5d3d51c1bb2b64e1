#pragma once

class SimFamily;

// The family "tektronix": MSO 2/4/5/6 series, DPO5000/7000, DSA70000 and
// LDP. Its setup is the learn string of "*LRN?", a command text that restores
// every setting when written back (long headers with VERBOSE on, short ones
// without); files live on drive C: ("FILESystem:CWD", "MKDir", "READFile",
// "DELEte", "DIR?"), "SAVe:IMAGe" draws the screen into a file, and
// "MEASUrement:MEAS<n>:VALue?" answers the n-th measurement of its TYPe and
// SOUrce1. Answers carry their headers while "HEADer" is on.
class TektronixFamily
{
public:
    static const SimFamily &family();
};
