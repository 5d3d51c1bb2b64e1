#pragma once

#include <QByteArray>

class SimSettings;

// Measurements of the sine wave that a channel's settings describe
// (CH<n>:AMPLITUDE peak volts, CH<n>:FREQUENCY hertz, CH<n>:OFFSET volts).
class SimMeasurement
{
public:
    enum Quantity {
        PeakToPeak,
        Amplitude,
        Frequency,
        Period,
        Mean,
        Rms,
        Maximum,
        Minimum,
        DutyCycle
    };

    static double value(const SimSettings &settings, int channel, Quantity quantity);
    // The value as SCPI NR3 text, independent of the locale ("1.000000E+03").
    static QByteArray text(double value);
};
