#pragma once

class SimFamily;

// The family "rigol": the Rigol DS1000Z and MSO1000Z series.
// ":SYSTem:SETup?" answers the setup as a block with nine length digits that
// ":SYSTem:SETup <block>" restores; ":MEASure:STATistic:ITEM? <type>,<item>
// [,CHANnel<n>]" answers one measurement ("-9.000000e-01");
// ":DISPlay:DATA? [<colour>,<invert>,<format>]" sends the screen as a block.
class Rigol1000zFamily
{
public:
    static const SimFamily &family();
};
