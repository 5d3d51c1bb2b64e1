#pragma once

class SimFamily;

// The family "waverunner": LeCroy X-Stream DSOs (WaveRunner, WavePro,
// WaveSurfer). Their panel setup ("PNSU?") is a VBScript: the header "PNSU"
// with a block of nine length digits holding comment lines, an empty line and
// one "app.<object> = <value>" line per setting, its value stored as bytes
// (channel 1's label "C1:LABEL" is free text); "VBS '<lines>'" runs such
// lines, an apostrophe in them doubled. "PAVA? CUST<n>" answers the value of
// measurement P<n> in three parts ("C1:PAVA CUST1,2.000E+00 V,OK"); hard
// copies work as on the family "lecroy" ("HARDCOPY_SETUP", "SCREEN_DUMP").
class LecroyWaveRunnerFamily
{
public:
    static const SimFamily &family();
};
