#pragma once

#include <QByteArray>

class SimInstrument;

// What a test may see of an instrument, as one line of compact JSON: the
// identity, the settings, the current directory, every file with its size,
// the last commands received and the error queue (left in place):
//   {"identity":"...","settings":{"CH1:AMPLITUDE":"1",...},"directory":"/INT",
//    "files":{"/INT/HALV.SET":812},"commands":["MMEM:CDIR \"/INT\"",...],
//    "errors":["-113,\"Undefined header\""]}
class SimStateReport
{
public:
    static QByteArray json(SimInstrument &instrument);
};
