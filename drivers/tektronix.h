#pragma once

#include "visa/visadevice.h"

// The built-in driver of Tektronix DSOs, the base of the series classes;
// never created on its own. The setup is the "*LRN?" answer with verbose
// headers, a command text that the base operation sends back unchanged; a
// measurement is MEASUREMENT:MEAS<channel>.
class Tektronix : public VisaDevice
{
    Q_OBJECT

public:
    static constexpr int TypeCode = 1;

    // The value in an answer to "MEASUREMENT:MEAS<n>:VALUE?": the number after
    // the header when the answer has one ("MEASUREMENT:MEAS1:VALUE 1.25E-3"),
    // otherwise the whole answer as a number. False, with the debug message
    // "Wrong answer", when there is no number.
    static bool measurementFromAnswer(const QByteArray &answer, double *value);

protected:
    explicit Tektronix(const QString &resource, QObject *parent = nullptr);

    void privQuerySetup(DataCallback callback) override;
    void privQueryMeasure(int channel, ValueCallback callback) override;
};
