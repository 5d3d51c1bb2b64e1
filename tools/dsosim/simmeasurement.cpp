/*
 * Calculates measurement results from a channel's settings by the formulas for a sine wave,
 * without sampling a trace.
 */
#include "simmeasurement.h"

#include <cmath>

#include "tools/dsosim/simsettings.h"

double SimMeasurement::value(const SimSettings &settings, int channel, Quantity quantity)
{
    const QByteArray prefix = "CH" + QByteArray::number(channel) + ':';
    const double amplitude = settings.number(prefix + "AMPLITUDE");
    const double frequency = settings.number(prefix + "FREQUENCY");
    const double offset = settings.number(prefix + "OFFSET");
    switch (quantity) {
        case PeakToPeak:
        case Amplitude:
            // For a pure sine both are the distance between the peaks: a peak of 1.5 V gives 3 V.
            return 2 * amplitude;
        case Frequency:
            return frequency;
        case Period:
            // A frequency of zero has no period; 0 avoids the division.
            return frequency > 0 ? 1 / frequency : 0;
        case Mean:
            return offset;
        case Rms:
            // An offset of 1 V with a 2 V peak gives sqrt(1 + 4 / 2), about 1.73 V.
            return std::sqrt(offset * offset + amplitude * amplitude / 2);
        case Maximum:
            return offset + amplitude;
        case Minimum:
            return offset - amplitude;
        case DutyCycle:
            return 50;  // percent; a sine is above its mean half of the time
    }
    return 0;
}

QByteArray SimMeasurement::text(double value)
{
    return QByteArray::number(value, 'E', 6);
}
