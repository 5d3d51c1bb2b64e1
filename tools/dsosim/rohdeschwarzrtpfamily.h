#pragma once

class SimFamily;

// The family "rs-rtp": Rohde & Schwarz DSOs that keep setups and screenshots
// as files ("MMEMory:MDIRectory", "MMEMory:SAV", "MMEMory:RCL",
// "MMEMory:DATA" and "MMEMory:DATA?" with definite-length blocks), draw the
// screen into a file ("HCOPy:DESTination 'MMEM'", "HCOPy:DEVice:LANGuage",
// "MMEMory:NAME", "HCOPy:IMMediate"), answer "MEASurement<n>:RESult?" with the
// n-th measurement's main value, and accept "&GTL" (back to local operation).
// A setup file is read up to its checksum line, so bytes after it (a line end)
// do no harm.
class RohdeSchwarzRtpFamily
{
public:
    static const SimFamily &family();
};
