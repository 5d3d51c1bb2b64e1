#pragma once

class SimFamily;

// The older Tektronix DSOs that no driver script claims, in two families that
// share the setup, settings and measurements of the family "tektronix"
// ("*LRN?", "HEADer", "VERBose", "MEASUrement:MEAS<n>:VALue?" and the
// settings behind them) and differ in how they give their screen:
// - "tek3000" (TDS3000 series, three-digit TDS500/600/700): a hard copy sent
//   over the bus ("HARDCopy:PORT GPIb", "HARDCopy:FORMat", "HARDCopy:PALEtte",
//   "HARDCopy:INKSaver", then "HARDCopy STARt" answers the image file);
// - "tek5000" (TDS5000/6000/7000, DPO/MSO5000 and 7000, DSA): an export to a
//   file on drive C: ("EXPort:FILEName", "EXPort:FORMat", "EXPort:PALEtte",
//   "EXPort:VIEW", "EXPort:IMAGe", "EXPort STArt") that
//   "FILESystem:PRINT '<file>', GPIb" then prints over the bus.
class TektronixTdsFamily
{
public:
    static const SimFamily &hardCopy();
    static const SimFamily &exporting();
};
