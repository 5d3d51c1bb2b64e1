#pragma once

#include "visa/visadevice.h"

// The built-in driver of the LeCroy DSOs that no driver script claims. The
// setup is the script of the DSO's panel ("PNSU?") without its header and
// comment lines, restored by handing it to the DSO's "VBS" command; a
// measurement is custom parameter CUST<channel>.
class Lecroy : public VisaDevice
{
    Q_OBJECT

public:
    static constexpr int TypeCode = 2;

    explicit Lecroy(const QString &resource, QObject *parent = nullptr);

    // The setup in an answer to "PNSU?": every line that is neither empty, nor
    // the header ("PNSU..."), nor a comment ("'..."), each ending with a line
    // feed, with its bytes as the DSO sent them. False when the answer does not
    // start with "PNSU".
    static bool setupFromPanel(const QByteArray &answer, QByteArray *setup);
    // The command that runs setup on the DSO: "VBS " and the setup as IEEE
    // 488.2 string data, in apostrophes with each apostrophe in it doubled.
    static QByteArray setupCommand(const QByteArray &setup);
    // The value in an answer to "PAVA? CUST<n>" ("C1:PAVA CUST1,2.88E-02 V,OK"):
    // the second comma-separated part up to its first space. False when the
    // answer is no "PAVA" answer, has fewer than three parts or that value is
    // no number.
    static bool measurementFromAnswer(const QByteArray &answer, double *value);

protected:
    void privSendSetup(const QByteArray &setup, DoneCallback done) override;
    void privQuerySetup(DataCallback callback) override;
    void privQueryScreenDump(ImageCallback callback) override;
    void privQueryMeasure(int channel, ValueCallback callback) override;
};
