#pragma once

class SimFamily;

// The family "keysight": the Keysight Infiniium series. "*LRN?" and
// ":SYSTem:SETup?" answer the setup as a definite-length block that
// ":SYSTem:SETup <block>" restores. The measurements shown on screen are
// added with ":MEASure:FREQuency CHANnel<n>" and the like and removed with
// ":MEASure:CLEar"; ":MEASure:RESults?" lists each one's name and value
// ("Frequency(1),1.000000E+03,V p-p(2),1.000000E+00"), followed by the
// statistics that ":MEASure:STATistics" asks for and, with
// ":MEASure:SENDvalid ON", a result state after each value.
// ":DISPlay:DATA? [<format>]" sends the screen as a block.
class KeysightInfiniiumFamily
{
public:
    static const SimFamily &family();
};
