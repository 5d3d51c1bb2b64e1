#pragma once

#include "visa/visadevice.h"

// The built-in driver of the Rohde & Schwarz DSOs that no driver script
// claims. Setups and screenshots go through files in "C:\halv" on the DSO,
// which stay there; the DSO is sent back to local operation ("&GTL") after
// every answer.
class RohdeSchwarz : public VisaDevice
{
    Q_OBJECT

public:
    static constexpr int TypeCode = 3;

    explicit RohdeSchwarz(const QString &resource, QObject *parent = nullptr);

    // The command that writes setup into the DSO's setup file: the command
    // text followed by setup as a definite-length block.
    static QByteArray setupUploadCommand(const QByteArray &setup);
    // The value in an answer to "MEASUREMENT<n>:RESULT?"; false when it is no
    // number.
    static bool measurementFromAnswer(const QByteArray &answer, double *value);

protected:
    void privSendSetup(const QByteArray &setup, DoneCallback done) override;
    void privQuerySetup(DataCallback callback) override;
    void privQueryScreenDump(ImageCallback callback) override;
    void privQueryMeasure(int channel, ValueCallback callback) override;

private:
    // handler, run once "&GTL" has been sent as a request of its own.
    DataCallback returningToLocal(DataCallback handler);
};
