#pragma once

#include "visa/visadevice.h"

// The built-in driver of Agilent and Keysight DSOs. The setup is the "*LRN?"
// answer, which the base operation sends back unchanged; measurements come
// from the list of measurements on screen; the screenshot is a PNG.
class Agilent : public VisaDevice
{
    Q_OBJECT

public:
    static constexpr int TypeCode = 4;

    explicit Agilent(const QString &resource, QObject *parent = nullptr);

    // The reading of channel in an answer to ":MEASure:RESults?", a
    // comma-separated list in which each measurement's name is followed by
    // its values: the first value after the channel-th name. False when the
    // list has fewer names, ends with that name (value then holds the last
    // number of the list) or the part after the name is no number.
    static bool measurementFromList(const QByteArray &answer, int channel, double *value);
    // A screenshot answer without its block header when it starts with one
    // ("#"); any other answer as it is.
    static QByteArray screenshotFromAnswer(const QByteArray &answer);

protected:
    void privQuerySetup(DataCallback callback) override;
    void privQueryScreenDump(ImageCallback callback) override;
    void privQueryMeasure(int channel, ValueCallback callback) override;
};
