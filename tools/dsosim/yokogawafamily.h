#pragma once

class SimFamily;

// The family "yokogawa": the Yokogawa DL and DLM series, as far as their
// driver script talks to them. Answers carry their headers while
// ":COMMunicate:HEADer" is on (the power-on state);
// ":MEASure:CHANnel<n>:AVERage:VALue?" answers the channel's mean and
// ":IMAGe:SEND?" the screen as a block, drawn as ":IMAGe:FORMat" and
// ":IMAGe:TONE" say.
class YokogawaFamily
{
public:
    static const SimFamily &family();
};
