#pragma once

class SimFamily;

// The family "infiniivision": Agilent and Keysight InfiniiVision DSOs (DSO-X,
// MSO-X). They share the commands of the family "keysight" (":MEASure"
// items, ":MEASure:RESults?" listing each name with its values,
// ":DISPlay:DATA?" answering a definite-length block, ":SYSTem:SETup") except
// "*LRN?", whose answer is a command: ":SYST:SET " and the setup as a block
// with eight length digits, so that it restores the setup when written back.
class AgilentFamily
{
public:
    static const SimFamily &family();
};
